/*
 * Runs the payment page of a ride: it loads the pay information, shows what is due, submits the
 * order, hands over to the chosen payment way and asks the server for the outcome. refresh()
 * derives the amounts from the sum, the wallet balance and the coupon, and the balance switch then
 * adjusts them; the labels, the check before paying and the request parameters all read these same
 * members. After an accepted submission isPayBack_ marks a payment whose outcome is open, and
 * coming back to the page or the app then starts the confirmation. The views are built once the
 * pay information has arrived, so they are null until then.
 */
#include "payment/pay/KLPayChooseViewController.h"

#include <algorithm>

#include "core/api/HttpManager.h"
#include "core/model/KLReplyMoney.h"
#include "core/model/RideEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserPayaccountEntity.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "payment/coupon/UserCouponEntity.h"
#include "payment/pay/KLOrderPayHelper.h"
#include "payment/pay/KLPayListView.h"
#include "payment/pay/KLRidePayInfoBackEntity.h"
#include "payment/pay/KLTripPayChooseView.h"
#include "payment/pay/PayBackEntity.h"
#include "payment/pay/PayBackInfoEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/outside/AlipaySDK.h"
#include "platform/services/outside/BestpaySDK.h"
#include "platform/services/outside/WXApi.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/app/KLAppNotifications.h"
#include "shell/routing/KLServerLinks.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLPayChooseViewController) {
    // The amount goes out as text with two decimals, so 12.5 reads "12.50"; the other values keep
    // their own types.
    cls.readonly("money", [](KLPayChooseViewController& c) { return NSString::stringWithFormat("%.2f", c.money()); });
    cls.readonly("couponId", [](KLPayChooseViewController& c) { return c.coupon_id(); });
    cls.readonly("willUseBalance", [](KLPayChooseViewController& c) { return c.willUseBalance(); });
    cls.readonly("isPayBack", [](KLPayChooseViewController& c) { return c.isPayBack(); });
}

namespace {

constexpr const char* kPayInfoIncomplete = "支付信息不完善，请稍后再试或者使用其他支付方式";
constexpr const char* kPayAmountUnreadable = "支付金额有误，请稍后再试";

std::string payErrorText(const NSErrorPtr& error) { return error ? error->localizedDescription() : std::string(); }

std::string payStatusText(const ErrorEntityPtr& status) { return status ? status->message().value_or("") : std::string(); }

// Prepares an alert whose single button is the cancel button, with the confirm button hidden. No
// tag or delegate is set, so closing it does not reach alertDissmissedBy(), and the caller still
// has to show it.
std::shared_ptr<KLAlertView> payOneButtonAlert(const std::optional<std::string>& title, const std::string& content,
                                               const std::string& button) {
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTitle(title);
    alert->setContent(content);
    alert->setCancelText(button);
    alert->setHideConfirm(true);
    return alert;
}

}  // namespace

KLPayChooseViewController::~KLPayChooseViewController() {
    // The raw pointer is used because no shared pointer to the object can be obtained any more
    // during its destruction.
    if (observingAppBack_) NSNotificationCenter::defaultCenter()->removeObserver(this);
}

// Without a ride the id is sent as "0".
std::string KLPayChooseViewController::rideIdText() const { return std::to_string(rideEntity_ ? rideEntity_->_id : 0); }

void KLPayChooseViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    willUseOtherPay_ = false;
    willUseBalance_ = false;
    setTitle("支付");
    // The page stays empty until this request succeeds, since buildMainView() is called from its
    // reply.
    requestPayInfo();
}

void KLPayChooseViewController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    UsageAnalytics::primary()->beginLogPageView("Pay");
    observeAppBack(true);
    // Coming back from a pushed page, such as the alipay_wap web page, leads here. The flag is
    // cleared before the query so that the next appearance does not confirm the same submission
    // again. With money_ at 0 no payment way was involved, and handOver() has already finished the
    // payment.
    if (money_ != 0 && isPayBack_) {
        isPayBack_ = false;
        startConfirmation();
    }
}

void KLPayChooseViewController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    UsageAnalytics::primary()->endLogPageView("Pay");
    observeAppBack(false);
}

void KLPayChooseViewController::observeAppBack(bool on) {
    // Repeated calls with the same state are ignored, so the observer is registered once at most
    // and the destructor can tell from observingAppBack_ whether a registration is left.
    if (on == observingAppBack_) return;
    observingAppBack_ = on;
    auto center = NSNotificationCenter::defaultCenter();
    if (on) {
        center->addObserver(self(), SEL("appBack:", &KLPayChooseViewController::appBack), kAppBackNotification, nullptr);
    } else {
        center->removeObserver(this, kAppBackNotification, nullptr);
    }
}

void KLPayChooseViewController::appBack(std::shared_ptr<NSNotification>) {
    // The same test as in viewWillAppear(), needed because returning from another app does not
    // make the page appear anew. Whichever of the two runs first clears the flag, so the other one
    // starts nothing.
    if (money_ != 0 && isPayBack_) {
        isPayBack_ = false;
        startConfirmation();
    }
}

// ---- Pay information ----

void KLPayChooseViewController::requestPayInfo() {
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("ride_id", rideIdText());
    KLNotifyView::showClearLoading();
    std::weak_ptr<KLPayChooseViewController> weak = weakSelf<KLPayChooseViewController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/BookingPassenger/getRidePayInfo", params,
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            // Hidden before the page is looked up: this loading sign does not belong to the page's
            // own view and would otherwise stay up when the page has gone.
            KLNotifyView::hideLoading();
            auto me = weak.lock();
            if (!me) return;
            auto reply = std::dynamic_pointer_cast<KLRidePayInfoBackEntity>(model);
            // A reply of code 0 without a model of the expected type counts as a failure too.
            // bookPayInfoEntity_ then stays as it was, and no views are built.
            if (!status || status->code() != 0 || !reply) {
                KLNotifyView::showMessage(payStatusText(status));
                return;
            }
            me->bookPayInfoEntity_ = reply;
            // The fare to the fen: the figure the page shows is the one it sends.
            me->sum_ = reply->payInfo ? KLReplyMoney::toFen(reply->payInfo->ride_money) : 0;
            // The conditional yields a temporary shared pointer; binding it to a const reference
            // keeps it alive to the end of the block.
            const auto& wallet = reply->payInfo ? reply->payInfo->payaccount_info : nullptr;
            // A missing wallet or an unreadable figure counts as a balance of 0, so no balance is
            // used.
            me->totalBalance_ = wallet ? wallet->figure(wallet->total_balance).value_or(0) : 0;
            me->couponEntity_ = reply->selected_coupon;
            // Comes last because building the page ends in refresh(), which works from the members
            // set above.
            me->buildMainView();
        },
        [weak](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            KLNotifyView::hideLoading();
            if (weak.lock()) KLNotifyView::showMessage(payErrorText(error));
        },
        HttpModelClass::of<KLRidePayInfoBackEntity>());
}

void KLPayChooseViewController::buildMainView() {
    auto content = contentView();
    const CGRect bounds = content->bounds();
    mainScrollerView_ = alloc<UIScrollView>();
    mainScrollerView_->initWithFrame(bounds);
    mainScrollerView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    mainScrollerView_->setShowsVerticalScrollIndicator(false);
    mainScrollerView_->setShowsHorizontalScrollIndicator(false);
    content->addSubview(mainScrollerView_);

    payListView_ = KLPayListView::loadFromNib();
    // The list view may be null, so the layout below then starts at 0 and the list's buttons are
    // not wired.
    if (payListView_) payListView_->setType(rideEntity_ ? rideEntity_->type : 0);
    payChooseView_ = alloc<KLTripPayChooseView>();
    payChooseView_->initWithFrameWithPayWayList(CGRectMake(0, 0, bounds.size.width, 400),
                                                bookPayInfoEntity_ ? bookPayInfoEntity_->payment_info
                                                                   : std::vector<std::shared_ptr<PaymentEntity>>{});
    const CGFloat listBottom = payListView_ ? CGRectGetMaxY(payListView_->frame()) : 0;
    CGRect frame = payChooseView_->frame();
    // The chooser starts folded, its upper part tucked behind the list. With the list ending at
    // 300 and a hidden height of 120 it starts at 180.
    frame.origin.y = listBottom - payChooseView_->hiddenHeight();
    payChooseView_->setFrame(frame);
    mainScrollerView_->addSubview(payChooseView_);
    // Added after the chooser so that the list lies on top and covers the folded part.
    if (payListView_) mainScrollerView_->addSubview(payListView_);

    payChooseView_->payBtn()->addTarget(self(), SEL("payAction", &KLPayChooseViewController::payAction),
                                        UIControlEventTouchUpInside);
    if (payListView_) {
        payListView_->discountBtn->addTarget(self(), SEL("couponClick", &KLPayChooseViewController::couponClick),
                                             UIControlEventTouchUpInside);
        payListView_->balanceBtn->addTarget(self(), SEL("balanceToggle", &KLPayChooseViewController::balanceToggle),
                                            UIControlEventTouchUpInside);
    }
    // A content width of 1 is narrower than the page, which leaves vertical scrolling alone.
    mainScrollerView_->setContentSize(CGSizeMake(1, CGRectGetMaxY(payChooseView_->frame())));
    refresh();
}

void KLPayChooseViewController::refresh() {
    if (!payListView_ || !payChooseView_) return;
    // Folds the chooser and resets willUseOtherPay_ first; it is opened again below if there is
    // money left to pay.
    if (willUseOtherPay_) showChooser(false);
    // For example, a sum of 50, a suggested price of 40 and a coupon with discount 0.8, unit price
    // 10 and unit cost 0 give a credit of 8 and 42 due. A balance of 30 then leaves 12 to pay.
    const auto amounts = KLOrderPayHelper::amounts(sum_, rideEntity_ ? rideEntity_->suggest_price : 0, totalBalance_,
                                                   couponEntity_);
    coupon_id_ = amounts.coupon_id;
    coupon_credit_ = amounts.coupon_credit;
    balance_credit_ = amounts.balance_credit;
    money_ = amounts.money;
    // This overrides the user's switch: after a coupon change the balance is in use again whenever
    // it has something to contribute.
    willUseBalance_ = amounts.willUseBalance;

    if (couponEntity_) {
        payListView_->discountTypeLabel->setText(couponEntity_->coupon_set_info ? couponEntity_->coupon_set_info->title
                                                                                : std::string());
        payListView_->discountTypeLabel->setTextColor(KLPalette::accent());
        payListView_->couponNum->setText("");
    } else {
        payListView_->discountTypeLabel->setText("未使用");
        payListView_->discountTypeLabel->setTextColor(KLPalette::rgb(179, 179, 179));
        // The count is shown when no coupon is in use, and is 0 when the reply carried no pay
        // information.
        const int available = bookPayInfoEntity_ && bookPayInfoEntity_->payInfo ? bookPayInfoEntity_->payInfo->availableCoupons_count : 0;
        payListView_->couponNum->setText(NSString::stringWithFormat(" (%d张可用)", available));
    }
    payListView_->needPayLabel->setText(money_ == 0 ? std::string("0元") : NSString::stringWithFormat("%.2f元", money_));
    payListView_->setBalanceIconImageSelected(willUseBalance_);
    if (money_ > 0) showChooser(true);
    payListView_->updateBalanceInfoWithBalanceWillUseBalance(balance_credit_, willUseBalance_);
    payListView_->updateTotalMoneyInfoSuggestMoney(sum_, rideEntity_ ? rideEntity_->suggest_price : 0);
}

void KLPayChooseViewController::showChooser(bool show, bool animated) {
    // Leaves willUseOtherPay_ untouched when a view is missing, so the flag keeps matching what is
    // on screen.
    if (!payListView_ || !payChooseView_) return;
    willUseOtherPay_ = show;
    const CGFloat listBottom = CGRectGetMaxY(payListView_->frame());
    CGRect frame = payChooseView_->frame();
    frame.origin.y = show ? listBottom : listBottom - payChooseView_->hiddenHeight();
    auto chooser = payChooseView_;
    auto scroller = mainScrollerView_;
    // The closure holds the two views and the target frame itself, so it does not depend on the
    // page while an animation runs.
    auto place = [chooser, scroller, frame] {
        chooser->setFrame(frame);
        // The scroll range follows the chooser's new bottom edge; otherwise its lower part could
        // not be reached after unfolding.
        scroller->setContentSize(CGSizeMake(1, CGRectGetMaxY(frame)));
    };
    if (animated) UIView::animateWithDuration(kChooserDuration, place);
    else place();
}

// ---- Coupon and balance ----

void KLPayChooseViewController::couponClick() {
    auto list = alloc<KLDiscountViewController>();
    list->initWithIsFromMenu(false);
    list->setIsMenu(false);
    // The choice comes back through discountChooseBack(), so the page has to be set as delegate
    // before the list is pushed.
    list->setDelegate(std::dynamic_pointer_cast<discountDelegate>(self()));
    list->setRideEntity(rideEntity_);
    // Passes on the coupon now in use, so the list starts from the present choice.
    if (couponEntity_) list->setCouponEntity(couponEntity_);
    if (auto navigation = navigationController()) navigation->pushViewController(list, true);
}

void KLPayChooseViewController::discountChooseBack(const std::shared_ptr<KLDiscountViewController>& controller) {
    // Null is a valid result and means paying without a coupon: refresh() then sets the coupon id
    // and credit back to 0.
    couponEntity_ = controller ? controller->couponEntity() : nullptr;
    refresh();
}

void KLPayChooseViewController::balanceToggle() {
    if (!payListView_) return;
    willUseBalance_ = !willUseBalance_;
    // balance_credit_ keeps its value while the balance is off, which is what makes the switch
    // reversible. With 12 to pay and a credit of 30, switching off gives 42 and switching on gives
    // 12 again.
    money_ = KLOrderPayHelper::moneyAfterBalanceToggle(money_, balance_credit_, willUseBalance_);
    payListView_->needPayLabel->setText(money_ == 0 ? std::string("0元") : NSString::stringWithFormat("%.2f元", money_));
    // The chooser moves only when money_ passes between zero and non-zero; going from 12 to 42
    // leaves it open as it is.
    if (money_ == 0 && willUseOtherPay_) showChooser(false);
    if (money_ != 0 && !willUseOtherPay_) showChooser(true);
    payListView_->setBalanceIconImageSelected(willUseBalance_);
    // With the balance on, the view gets the part being used; with it off, the whole wallet
    // balance.
    payListView_->updateBalanceInfoWithBalanceWillUseBalance(willUseBalance_ ? balance_credit_ : totalBalance_, willUseBalance_);
}

// ---- Paying ----

bool KLPayChooseViewController::amountsSendable() const {
    if (!bookPayInfoEntity_) return false;  // no pay information read: nothing to pay
    // All four figures are checked, even those submissionParameters() may leave out or replace,
    // such as the balance credit while the balance is off.
    for (const double figure : {sum_, coupon_credit_, balance_credit_, money_})
        if (!KLReplyMoney::amount(figure)) return false;
    return true;
}

void KLPayChooseViewController::payAction() {
    UsageAnalytics::primary()->event("taxi_passenger_payment_success");
    // A figure that is no amount (one the server's amounts add up to, say) is never sent.
    if (!amountsSendable()) {
        KLNotifyView::showMessage(kPayAmountUnreadable);
        return;
    }
    // The balance covers everything that is due. The user is asked first because submitting then
    // completes the payment with no further step in a payment app or page.
    if (money_ == 0 && willUseBalance_ && balance_credit_ != 0) {
        auto alert = alloc<KLAlertView>();
        alert->init();
        alert->setTitle(std::string("支付确认"));
        alert->setContent(NSString::stringWithFormat("该订单应付%.2f元，将全部从余额中扣除。", balance_credit_));
        alert->setCancelText(std::string("取消"));
        alert->setConfirmText(std::string("确定"));
        alert->setTag(kAllBalanceAlertTag);
        alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self()));
        alert->show();
        return;
    }
    if (money_ > 0) {
        // A way must be chosen while money is left, since its name is sent as payment_channel_id
        // and decides the branch in handOver().
        const auto type = payChooseView_ ? payChooseView_->payType() : std::nullopt;
        if (type && !type->empty()) submit();
        else KLNotifyView::showMessage("请选择支付方式");
        return;
    }
    // Reached when nothing is left to pay and no balance is used, for instance when the coupon
    // covers the whole sum.
    submit();
}

void KLPayChooseViewController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    // Index 1 is the confirm button; cancelling leaves the page and its amounts unchanged.
    if (alert && alert->tag() == kAllBalanceAlertTag && index == 1) submit();
}

ValueDictionary KLPayChooseViewController::submissionParameters() const {
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("token", KLAuth::token().value_or(""));
    params.set("ride_id", rideIdText());
    params.set("driver_cid", rideEntity_ && rideEntity_->driver_user_info ? rideEntity_->driver_user_info->cid : std::string());
    // "%f" writes six decimals, so 12.5 is sent as "12.500000"; the labels show two.
    params.set("sum", NSString::stringWithFormat("%f", sum_));
    params.set("coupon_id", NSString::stringWithFormat("%ld", static_cast<long>(coupon_id_)));
    params.set("coupon_credit", NSString::stringWithFormat("%f", coupon_credit_));
    // While the balance is off balance_credit_ still holds the amount for switching back, so "0"
    // has to be sent in its place.
    params.set("balance_credit", willUseBalance_ ? NSString::stringWithFormat("%f", balance_credit_) : std::string("0"));
    // A payment fully covered by coupon or balance carries neither money nor payment_channel_id.
    if (money_ != 0) {
        params.set("money", NSString::stringWithFormat("%f", money_));
        const auto type = payChooseView_ ? payChooseView_->payType() : std::nullopt;
        params.set("payment_channel_id", type.value_or(""));
    }
    return params;
}

void KLPayChooseViewController::submit() {
    // Stored before the request goes out, so the choice is remembered even if the submission
    // fails. With no way chosen, the stored name is removed.
    KLOrderPayHelper::saveLastPayTypeName(payChooseView_ ? payChooseView_->payType() : std::nullopt);
    UIView_Loading::showLoading(contentView());
    std::weak_ptr<KLPayChooseViewController> weak = weakSelf<KLPayChooseViewController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/BookingPassenger/submitBookingRideOrder", submissionParameters(),
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            // This loading sign sits on the page's own content view, so it can be hidden only once
            // the page has been found.
            UIView_Loading::hideLoading(me->contentView());
            if (!status || status->code() != 0) {
                KLNotifyView::showMessage(payStatusText(status));
                return;
            }
            ApplicationUtils::updateUserInfo();
            me->payBackEntity_ = std::dynamic_pointer_cast<PayBackEntity>(model);
            // Has to be set before handOver(), because the payment app or page may take over there
            // and the return handlers test this flag.
            me->isPayBack_ = true;
            me->handOver();
        },
        [weak](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            auto me = weak.lock();
            if (!me) return;
            UIView_Loading::hideLoading(me->contentView());
            KLNotifyView::showMessage(payErrorText(error));
        },
        HttpModelClass::of<PayBackEntity>());
}

void KLPayChooseViewController::handOver() {
    // Nothing is left for a payment way, so the accepted submission itself ends the payment,
    // without a confirmation query.
    if (money_ == 0) {
        finishPaid(true);
        return;
    }
    const std::string type = payChooseView_ ? payChooseView_->payType().value_or("") : std::string();
    // An empty entity stands in for a missing reply, so the branches below read empty fields
    // instead of a null pointer.
    auto back = payBackEntity_ ? payBackEntity_ : alloc<PayBackEntity>();
    std::weak_ptr<KLPayChooseViewController> weak = weakSelf<KLPayChooseViewController>();
    if (type == "alipay") {
        AlipaySDK::defaultService()->payOrder(back->payment_signed_order_info_string, "klyc", [weak](const ValueDictionary&) {
            // The result values are ignored: the callback merely starts the confirmation, and the
            // server's answer decides whether the ride counts as paid.
            if (auto me = weak.lock()) me->startConfirmation();
        });
    } else if (type == "alipay_wap") {
        // The server's address goes into the web page only as a web address.
        auto page = KLServerLinks::webPageFor(back->payment_alipay_wap_url);
        auto navigation = navigationController();
        if (!page || !navigation) {
            KLNotifyView::showMessage(kPayInfoIncomplete);
            return;
        }
        // When the user leaves the web page, viewWillAppear() runs here and starts the
        // confirmation.
        navigation->pushViewController(page, true);
    } else if (type == "weixin") {
        if (!WXApi::isWXAppInstalled()) {
            payOneButtonAlert(std::string("提示"), "您还没有安装微信，请安装后重试", "确定")->show();
            return;
        }
        auto request = std::make_shared<PayReq>();
        if (const auto& payload = back->weixin_payload) {
            request->partnerId = payload->partnerid;
            request->prepayId = payload->prepayid;
            request->nonceStr = payload->noncestr;
            // The request takes the time stamp as a 32-bit number, while the reply holds it as
            // text.
            request->timeStamp = static_cast<std::uint32_t>(NSString::intValue(payload->timestamp));
            request->package = payload->package;
            request->sign = payload->sign;
        }
        // A true result means just that the request was handed over; the outcome is asked for when
        // the app comes back.
        if (!WXApi::sendReq(request)) payOneButtonAlert(std::string("提示"), "支付异常，试试其他支付方式吧", "确定")->show();
    } else if (type == "ezhifu") {
        if (back->ezhifu_order_info_string.empty()) {
            KLNotifyView::showMessage(kPayInfoIncomplete);
            return;
        }
        auto order = alloc<BestpayNativeModel>();
        order->orderInfo = back->ezhifu_order_info_string;
        order->launchType = 0;
        order->scheme = "ezfkelo";
        // The empty block drops the SDK's result, so the confirmation of this way rests on
        // appBack() or viewWillAppear().
        BestpaySDK::payWithOrder(order, self<UIViewController>(), [](const ValueDictionary&) {});
    }
}

// ---- Confirmation ----

void KLPayChooseViewController::startConfirmation() {
    // The Alipay callback and the return to the app can both ask about the same payment; the
    // second request is dropped while the first is still running.
    if (confirmationPending_) return;
    confirmationPending_ = true;
    UIView_Loading::showLoading(contentView(), "支付确认");
    std::weak_ptr<KLPayChooseViewController> weak = weakSelf<KLPayChooseViewController>();
    // The delay is given in seconds and turned into the whole nanoseconds that dispatch_time
    // expects. If the page goes away in the meantime, the query is not sent.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(kConfirmationDelay * NSEC_PER_SEC)),
                   dispatch_get_main_queue(), [weak] {
                       if (auto me = weak.lock()) me->queryPayState();
                   });
}

void KLPayChooseViewController::queryPayState() {
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("ride_id", rideIdText());
    params.set("request_type", std::string("2"));
    std::weak_ptr<KLPayChooseViewController> weak = weakSelf<KLPayChooseViewController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/BookingPassenger/queryBookingRideOrderPayInfo", params,
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            // Cleared in the failure block as well; if either left it set, no later confirmation
            // could start on this page.
            me->confirmationPending_ = false;
            UIView_Loading::hideLoading(me->contentView());
            // Runs before any message or alert is shown, so that a leftover key window is already
            // out of the way.
            me->resignStrayKeyWindow();
            if (!status || status->code() != 0) {
                KLNotifyView::showMessage(payStatusText(status));
                return;
            }
            me->takePayState(std::dynamic_pointer_cast<PayBackInfoEntity>(model));
        },
        [weak](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            auto me = weak.lock();
            if (!me) return;
            me->confirmationPending_ = false;
            UIView_Loading::hideLoading(me->contentView());
            KLNotifyView::showMessage(payErrorText(error));
        },
        HttpModelClass::of<PayBackInfoEntity>());
}

void KLPayChooseViewController::takePayState(const std::shared_ptr<PayBackInfoEntity>& reply) {
    // A missing reply and a reply without a readable state are handled alike: neither counts as
    // paid, and default texts fill whatever the server left empty.
    const auto state = reply ? reply->payState() : std::nullopt;
    if (!state) {
        // No number: no confirmation.
        const std::string title = reply && !reply->pay_msg_title.empty() ? reply->pay_msg_title : std::string("提示");
        const std::string message =
            reply && !reply->pay_message.empty() ? reply->pay_message : std::string("暂未查询到支付结果，请稍后再试");
        showNotPaid(title, message);
        return;
    }
    if (*state != 0) {
        // The reply can be used without a check here, because a state can only have come from an
        // existing reply.
        showNotPaid(reply->pay_msg_title, reply->pay_message);
        return;
    }
    KLNotifyView::showMessage("支付成功");
    finishPaid(true);
}

void KLPayChooseViewController::showNotPaid(const std::string& title, const std::string& message) {
    // Ends the open payment, so coming back to the page does not query again until a new
    // submission sets the flag.
    isPayBack_ = false;
    payOneButtonAlert(title.empty() ? std::nullopt : std::optional<std::string>(title), message, "确认")->show();
}

void KLPayChooseViewController::finishPaid(bool popAnimated) {
    // Popping may release the navigation stack's reference to this page; this one keeps it alive
    // until the delegate has been told.
    auto keep = self<KLPayChooseViewController>();
    auto navigation = navigationController();
    // Pops only while this page is on top, since otherwise another page lying above it would be
    // removed instead.
    if (navigation && navigation->topViewController() == keep) navigation->popViewControllerAnimated(popAnimated);
    // More than one path can end here for the same page, so the flag limits PayFinished() to a
    // single call.
    if (payFinishedSent_) return;
    payFinishedSent_ = true;
    if (auto delegate = payDelegate()) delegate->PayFinished();
}

void KLPayChooseViewController::resignStrayKeyWindow() {
    auto app = UIApplication::sharedApplication();
    auto key = app ? app->keyWindow() : nullptr;
    if (!key) return;
    const auto windows = app->windows();
    // A key window found in the application's own list is left alone; one outside the list is
    // taken down below.
    if (std::find(windows.begin(), windows.end(), key) != windows.end()) return;
    key->resignKeyWindow();
    // Drops the window's reference to its controller, so the window does not keep that controller
    // alive.
    key->setRootViewController(nullptr);
    key->setHidden(true);
    key->removeFromSuperview();
}
