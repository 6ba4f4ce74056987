/*
 * Runs the order screen of a ride's own passenger: the status picks the factory and the right bar
 * item, and the menu, sheets and alerts lead to cancelling, rebooking, raising the thanks fee,
 * sharing, complaining and blocking. A "new" order is cancelled by a direct request; for other
 * statuses an alert and a sheet lead to a screen that takes the cancellation further. Handlers
 * read the ride or its status again when they run, because either may change while a sheet is up
 * or a request is under way. Sheet and request callbacks hold the screen weakly, so they don't
 * keep it alive after it was left.
 */
#include "core/model/KLReplyMoney.h"
#include "trip/detail/KLPassengerOrderController.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

#include "booking/KLNumberChooseMetaData.h"
#include "booking/KLProxyChooseController.h"
#include "core/api/KLPhpClient.h"
#include "core/api/KLServerConfig.h"
#include "core/api/RequestUtils.h"
#include "core/model/RideEntity.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "core/util/PhoneNumberURL.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/text/UITextField.h"
#include "shell/routing/KLWebViewController.h"
#include "trip/detail/KLOrderInfoFactory.h"
#include "trip/detail/KLOrderRoles.h"
#include "trip/detail/KLOrderScreenActions.h"
#include "trip/riding/KLCancelTripViewController.h"
#include "ui/KLBarButtonItem.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/UIView+Loading.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/overlays/KLActionSheetController.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/text/UITextField+Extention.h"

// Registers the class by name, so that the screen can be made from the text that
// KLOrderRoles::orderScreenName returns.
KELO_CLASS(KLPassengerOrderController) {}

namespace {

// _cancelRide picks between the two cancel paths by the ride's type.
constexpr const char* kQuickCancelPath = "/BookingPassenger/cancelBookingRideOrder";
constexpr const char* kQuickCancelInterCityPath = "/BookingPassenger/cancelBookingInterCityRideOrder";
constexpr const char* kUpdateRidePath = "/BookingPassenger/updateBookingRide";

double passengerOrderNumber(const Json& record, const char* key) { return platform::doubleValue(record, key); }
bool passengerOrderFlag(const Json& record, const char* key) { return platform::boolValue(record, key); }
// Accepts a record that is no object, such as a null "driver_user_info", and gives "" for it.
std::string passengerOrderText(const Json& record, const char* key) {
    return record.is_object() ? platform::stringValue(record, key).value_or("") : std::string();
}

}  // namespace

// Pairs each status with a factory and a bar item: "new" gets waiting and cancel, "replied" riding
// and cancel, "cancelled" and "onride" finished and menu. "paid" and any other word get riding and
// menu. Without a ride the layout stays unset.
void KLPassengerOrderController::initLayout() {
    const Json* r = ride();
    if (!r) return;
    auto me = self<KLPassengerOrderController>();
    auto menu = alloc<KLBarButtonItem>();
    menu->initWithImage(UIImage::imageNamed("icon_menu_circle"), 0, me, SEL("showPopMenu", &KLPassengerOrderController::showPopMenu));
    // The icon has no text: a name for screen readers and scripts.
    if (const auto& button = menu->realButton()) button->setAccessibilityLabel("更多");
    // The menu is the default; cancelItem() later replaces it, so "new" and "replied" orders have
    // no menu on this screen.
    setRightItem(menu);
    auto cancelItem = [&] {
        auto item = alloc<KLBarButtonItem>();
        item->initWithTitle("取消", 0, me, SEL("cancelRide", &KLPassengerOrderController::cancelRide));
        setRightItem(item);
    };
    std::shared_ptr<KLOrderInfoFactory> factory;
    if (KLOrderRoles::hasStatus(*r, "new")) {
        factory = alloc<KLPassengerWaitingFactory>();
        cancelItem();
    } else if (KLOrderRoles::hasStatus(*r, "cancelled") || KLOrderRoles::hasStatus(*r, "onride")) {
        factory = alloc<KLPassengerFinishedFactory>();
    } else {
        factory = alloc<KLPassengerRidingFactory>();
        if (KLOrderRoles::hasStatus(*r, "replied")) cancelItem();
    }
    // The factory gets its order screen before it is installed, since it reads the ride through
    // that screen.
    factory->initWithOrderController(self<KLOrderInfoBaseController>());
    setFactory(factory);
}

// Age is in seconds and the tests run from the youngest up, so the fee counts only from 300 on.
// Age 45 gives the first text and 200 the second; 600 gives the third with no fee added and the
// fourth with a fee of 5.
std::string KLPassengerOrderController::cancelSheetTitle(double age, double feeAdded) {
    if (age < 60) return "取消太快了，车主们还没有打开手机呢，再等一会吧！";
    if (age < 300) return "车主们正在查看订单，再等等，不要错过顺路车主哦";
    if (feeAdded == 0) return "不要气馁，试着增加感谢费，车主更愿抢单哦！";
    return "车主们都是热心的上班族哦，请再给他们一点时间吧，说不定遇上一个相见恨晚的好朋友呢！";
}

// A driver has already answered an order that is no longer "new", so it first asks through an
// alert, whose confirmation comes back in alertDissmissedBy and goes on to cancelRiding. A "new"
// order gets the sheet at once.
void KLPassengerOrderController::cancelRide() {
    const Json* r = ride();
    if (!r) return;
    if (!KLOrderRoles::hasStatus(*r, "new")) {
        auto alert = alloc<KLAlertView>();
        alert->init();
        alert->setTag(kPassengerCancelAlertTag);
        alert->setContent(std::string("车主都接单了，取消订单车主会很伤心的。"));
        alert->setCancelText(std::string("取消"));
        alert->setConfirmText(std::string("确定"));
        alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self<UIViewController>()));
        alert->show();
        return;
    }
    // A "create_time" that is missing or can't be parsed leaves the age at 0: the sheet then shows
    // the text for a fresh order and doesn't offer the fee.
    double age = 0;
    if (auto created = NSDate_Stringfied::dateFromStringWithFormatter(passengerOrderText(*r, "create_time"), "yyyyMMddHHmmss")) {
        age = NSDate::date().timeIntervalSinceDate(*created);
    }
    const double feeAdded = KLReplyMoney::thanksFee(*r).value_or(0);

    auto sheet = alloc<KLActionSheetController>();
    std::weak_ptr<KLPassengerOrderController> weak = weakSelf<KLPassengerOrderController>();
    // The sheet holds its actions and they hold these closures, so a strong reference to the sheet
    // would form a cycle that never frees it.
    std::weak_ptr<KLActionSheetController> weakSheet = sheet;
    // Each action closes the sheet before it acts.
    auto act = [weak, weakSheet](void (*run)(KLPassengerOrderController&)) {
        return [weak, weakSheet, run](const KLActionSheetActionRef&) {
            if (auto s = weakSheet.lock()) UIViewController_ModalPresent::dismissModalController(s, true);
            if (auto me = weak.lock()) run(*me);
        };
    };
    auto rebookAction = alloc<KLActionSheetAction>();
    rebookAction->initWithTitleAndAction("重新下单", act([](KLPassengerOrderController& me) { me.rebook(); }));
    auto cancelAction = alloc<KLActionSheetAction>();
    cancelAction->initWithTitleAndAction("取消订单", act([](KLPassengerOrderController& me) {
                                             // The order may have been taken while the sheet was up.
                                             if (me.orderStatus() == "new") {
                                                 std::weak_ptr<KLPassengerOrderController> screen = me.weakSelf<KLPassengerOrderController>();
                                                 // Leaving the screen is the completion, which runs
                                                 // only when the request succeeds. A refused
                                                 // cancellation keeps the passenger on the order.
                                                 me._cancelRide([screen] {
                                                     auto s = screen.lock();
                                                     if (!s) return;
                                                     if (auto navigation = s->navigationController()) navigation->popViewControllerAnimated(true);
                                                 });
                                             } else {
                                                 me.openReasonedCancellation();
                                             }
                                         }));
    std::vector<KLActionSheetActionRef> actions{rebookAction, cancelAction};
    // The same limit as in cancelSheetTitle, so the text that suggests a fee never appears without
    // this action. At 299 seconds the sheet has two actions, at 300 three.
    if (age >= 300) {
        auto fee = alloc<KLActionSheetAction>();
        fee->initWithTitleAndAction("加感谢费", act([](KLPassengerOrderController& me) { me.addThanksFee(); }));
        fee->setHighlight(true);
        actions.push_back(fee);
    }
    sheet->initWithTitleActions(cancelSheetTitle(age, feeAdded), actions);
    sheet->setCancelTxt(std::string("继续等"));
    UIViewController_ModalPresent::presentModalController(self<UIViewController>(), sheet);
}

// Offers to call the driver or to go on to the cancellation screen. Calling cancels nothing: the
// passenger has to come back and choose the second action.
void KLPassengerOrderController::cancelRiding() {
    const Json* r = ride();
    if (!r) return;
    auto sheet = alloc<KLActionSheetController>();
    std::weak_ptr<KLPassengerOrderController> weak = weakSelf<KLPassengerOrderController>();
    std::weak_ptr<KLActionSheetController> weakSheet = sheet;
    auto call = alloc<KLActionSheetAction>();
    call->initWithTitleAndAction("马上拨打电话", [weak, weakSheet](const KLActionSheetActionRef&) {
        if (auto s = weakSheet.lock()) UIViewController_ModalPresent::dismissModalController(s, true);
        auto me = weak.lock();
        // The ride is read again instead of capturing r, which points into order information that
        // may be replaced while the sheet is up. The contains() test must stay ahead of the
        // lookup, since operator[] on a const JSON object needs the key to exist.
        const Json* current = me ? me->ride() : nullptr;
        if (!current || !current->contains("driver_user_info")) return;
        const std::string phone = passengerOrderText((*current)["driver_user_info"], "phone");
        if (phone.empty()) return;
        if (auto url = PhoneNumberURL::urlForNumber("tel://", phone)) UIApplication::sharedApplication()->openURL(url);
    });
    auto contacted = alloc<KLActionSheetAction>();
    contacted->initWithTitleAndAction("已联系过了", [weak, weakSheet](const KLActionSheetActionRef&) {
        if (auto s = weakSheet.lock()) UIViewController_ModalPresent::dismissModalController(s, true);
        if (auto me = weak.lock()) me->openReasonedCancellation();
    });
    sheet->initWithTitleActions("取消订单需要先联系车主才能全额退款\n（每天限3次；线下支付订单不在拼车保险承保范围内）", {call, contacted});
    UIViewController_ModalPresent::presentModalController(self<UIViewController>(), sheet);
}

// Builds the entity from the ride as it is now, so the cancellation screen starts from the latest
// order information the screen holds.
void KLPassengerOrderController::openReasonedCancellation() {
    const Json* r = ride();
    if (!r) return;
    auto screen = alloc<KLCancelTripViewController>();
    screen->initWithRideInfo(RideEntity::fromDictionary(*r));
    pushOnRoot(screen);
}

void KLPassengerOrderController::pushOnRoot(const UIViewControllerRef& screen) {
    KLOrderScreenActions::pushOnRoot(screen, navigationController());
}

// Sends the direct cancellation and runs the completion after success only. With no ride or after
// a failure it is never called, so callers must not put clean-up in it.
void KLPassengerOrderController::_cancelRide(std::function<void()> completion) {
    const Json* r = ride();
    if (!r) return;
    auto content = contentView();
    UIView_Loading::showLoading(content);
    // Only type 7 takes the intercity path. Tourism, type 21, goes the ordinary way, although
    // isCityOrSceneType groups the two.
    const bool interCity = passengerOrderNumber(*r, "type") == 7;
    ValueDictionary params;
    params.set("user_cid", Value(KLAuth::userCid().value_or("")));
    params.set("ride_id", Value(KLOrderRoles::rideIdText(*r)));
    // The callbacks hold the content view and not the screen, as the view is all they need to take
    // the overlay off.
    std::weak_ptr<UIView> weakContent = content;
    // The overlay goes on every outcome: a refusal leaves the screen as it was, usable.
    KLPhpClient::request(
        interCity ? kQuickCancelInterCityPath : kQuickCancelPath, params,
        [weakContent, completion](const NSErrorPtr&, const std::optional<Json>&) {
            // The overlay goes before the completion runs, because the completion may pop this
            // screen or replace the stack.
            if (auto v = weakContent.lock()) UIView_Loading::hideLoading(v);
            if (completion) completion();
        },
        [weakContent](const NSErrorPtr& error, const std::optional<Json>& reply) {
            if (auto v = weakContent.lock()) UIView_Loading::hideLoading(v);
            KLPhpClient::showFailure(error, reply);
        });
}

// Cancels the order first and opens the booking form only once that succeeded, so the passenger
// doesn't end up with two orders.
void KLPassengerOrderController::rebook() {
    const Json* r = ride();
    if (!r) return;
    // A copy, because the completion runs after the reply, when the pointer from ride() may no
    // longer be valid.
    const Json record = *r;
    std::weak_ptr<KLPassengerOrderController> weak = weakSelf<KLPassengerOrderController>();
    _cancelRide([weak, record] {
        auto me = weak.lock();
        if (!me) return;
        auto navigation = me->navigationController();
        if (!navigation || navigation->viewControllers().empty()) return;
        auto entity = RideEntity::fromDictionary(record);
        auto host = alloc<KLProxyChooseController>();
        // The old ride and its type are set before init(), so they are in place when the form sets
        // itself up. The type is 0 when no entity could be made.
        host->setRebookRideEntity(entity);
        host->setType(entity ? static_cast<long>(entity->type) : 0);
        host->init();
        // Keeps only the bottom screen under the form: a stack of A, B and this order becomes A
        // and the form. Going back then can't reach the cancelled order.
        navigation->setViewControllers({navigation->viewControllers().front(), host}, true);
    });
}

// Shows the fee chooser where the keyboard would be: a hidden text field has the chooser as its
// input view, and making the field first responder brings it up. The field must be in the view
// tree for that, so it is added to the content view when first made.
void KLPassengerOrderController::addThanksFee() {
    if (!thanksFeeField_) {
        thanksFeeField_ = alloc<UITextField>();
        thanksFeeField_->initWithFrame(CGRectZero);
        thanksFeeField_->setHidden(true);
        UITextField_Extention::setIsHiddenField(thanksFeeField_, true);
        contentView()->addSubview(thanksFeeField_);
    }
    auto data = alloc<KLNumberChoosePriceMetaData>();
    const Json& infos = orderInfos();
    // Without "tip_info" the chooser data keeps its own defaults for range, step and current
    // value.
    if (infos.is_object() && infos.contains("tip_info") && infos["tip_info"].is_object()) {
        const Json& tip = infos["tip_info"];
        data->setMinNum(static_cast<std::int64_t>(passengerOrderNumber(tip, "min")));
        data->setMaxNum(static_cast<std::int64_t>(passengerOrderNumber(tip, "max")));
        data->setGranularity(static_cast<std::int64_t>(passengerOrderNumber(tip, "incrby")));
        data->setCurrentNum(static_cast<std::int64_t>(passengerOrderNumber(tip, "recommend_price")));
    }
    if (const Json* r = ride()) {
        // A fee already added becomes the lowest one that can be selected. With minimum 5 and
        // recommendation 10, an added fee of 20 gives current 20 and lowest 20, an added 8 gives
        // current 10 and lowest 8, and no fee gives 10 and 5.
        const double added = KLReplyMoney::thanksFee(*r).value_or(0);
        if (added >= static_cast<double>(data->currentNum())) data->setCurrentNum(static_cast<std::int64_t>(added));
        data->setMinNumberCanSelect(added > 0 ? static_cast<std::int64_t>(added) : data->minNum());
        // Has to follow the adjustment above, so that the suggestion equals the raised current
        // value and not the bare recommendation.
        data->setSuggestNum(data->currentNum());
    }
    if (!thanksFeeChooser_) {
        thanksFeeChooser_ = KLSettingChooseView::initWithNumberChooseMetaDataStyle(data, KLSettingChooseView::StyleThanksFee);
        if (thanksFeeChooser_) {
            thanksFeeChooser_->setDelegate(std::dynamic_pointer_cast<KLSettingChooseDelegate>(self<UIViewController>()));
            thanksFeeField_->setInputView(thanksFeeChooser_);
            thanksFeeChooser_->updateViewWithChooseMetaData(data);
        }
    }
    thanksFeeField_->becomeFirstResponder();
}

// Sends the chosen figure as the new fee. It isn't written into the ride here: after success
// setNeedsUpdate marks the screen for updating.
void KLPassengerOrderController::chooseViewDidSelectWithStyle(const std::shared_ptr<KLSettingChooseView>& view, long) {
    const Json* r = ride();
    // The server's fee rules may offer a figure below 0: no such fee is sent.
    if (r && view && KLReplyMoney::amount(static_cast<double>(view->currentNum()))) {
        ValueDictionary params;
        params.set("tip_price", Value(static_cast<long long>(view->currentNum())));
        params.set("user_cid", Value(KLAuth::userCid().value_or("")));
        params.set("ride_id", Value(KLOrderRoles::rideIdText(*r)));
        std::weak_ptr<KLPassengerOrderController> weak = weakSelf<KLPassengerOrderController>();
        KLPhpClient::request(
            kUpdateRidePath, params,
            [weak](const NSErrorPtr&, const std::optional<Json>&) {
                if (auto me = weak.lock()) me->setNeedsUpdate();
            },
            nullptr);
    }
    // Closes the chooser at once, without waiting for the reply, and also when nothing was sent.
    if (thanksFeeField_) thanksFeeField_->resignFirstResponder();
}

void KLPassengerOrderController::chooseViewDidCancel(const std::shared_ptr<KLSettingChooseView>&) {
    if (thanksFeeField_) thanksFeeField_->resignFirstResponder();
}

// Entry positions are a contract with popMenuClickedButtonAtIndex: 0 share, 1 complaint, 2 block,
// 3 cancel. A change of order here needs the same change there.
void KLPassengerOrderController::showPopMenu() {
    UsageAnalytics::primary()->event("p_dealdetail_more");
    const Json* r = ride();
    if (!r) return;
    const bool blocked = passengerOrderFlag(*r, "black_state");
    const bool paid = KLOrderRoles::hasStatus(*r, "paid");
    std::vector<std::shared_ptr<NSObject>> entries = {
        MenuBtnObject::menuBtnObjWithTitleImgName("分享行程", "icon_dropdown_share"),
        MenuBtnObject::menuBtnObjWithTitleImgName("匿名投诉", "icon_dropdown_complain"),
        MenuBtnObject::menuBtnObjWithTitleImgName(blocked ? "已屏蔽" : "屏蔽对方", "icon_dropdown_blacklist"),
    };
    // Added last, so the first three keep their positions whether or not the order is paid.
    if (paid) entries.push_back(MenuBtnObject::menuBtnObjWithTitleImgName("取消订单", "icon_dropdown_cancel"));
    auto menu = KLPopDownMenuView::popMenuWithMenuBtnObjAry(entries);
    if (!menu) return;
    menu->setDelegate(std::dynamic_pointer_cast<KLPopDownMenuDelegate>(self<UIViewController>()));
    menu->setBtnAryWithIndexEnabled(2, !blocked);
    // A cancelled order that never had a driver leaves nobody to complain about or block, and
    // sharing is turned off too. This must come after the line that sets entry 2, or it would be
    // enabled again. Entry 3 can't exist here, as it needs "paid".
    if (KLOrderRoles::hasStatus(*r, "cancelled") && !r->contains("driver_user_info")) {
        for (long i = 0; i < 3; ++i) menu->setBtnAryWithIndexEnabled(i, false);
    }
    menu->showUnderRightNavItem();
}

void KLPassengerOrderController::popMenuClickedButtonAtIndex(const std::shared_ptr<KLPopDownMenuView>&, long index) {
    switch (index) {
    case 0: _shareRide(); break;
    case 1: _complaiRide(); break;
    case 2: _blackDirver(); break;
    case 3:
        // The status is read at the tap, so an order that stopped being "paid" while the menu was
        // open shows its route instead of the cancellation sheet.
        if (orderStatus() == "paid") cancelRiding();
        else _rideRoute();
        break;
    default: break;
    }
}

// Builds the page address from the ride's id as RequestUtils::getDESKey returns it. The result is
// URL-encoded because characters such as "+" or "&" would change the meaning of the query. An
// empty return means there is no id or no such result, and _shareRide then opens nothing.
std::string KLPassengerOrderController::shareAddress(const Json& ride) {
    const std::string id = KLOrderRoles::rideIdText(ride);
    auto cipher = id.empty() ? std::nullopt : RequestUtils::getDESKey(id);
    if (!cipher) return {};
    return KLServerConfig::ApiHost() + "H5/Share/trip?rcid=" + ApplicationUtils::UrlValueEncode(*cipher);
}

void KLPassengerOrderController::_shareRide() {
    UsageAnalytics::primary()->event("taxi_p_dealdetail_share");
    const Json* r = ride();
    if (!r) return;
    const std::string address = shareAddress(*r);
    if (address.empty()) return;
    auto board = UIStoryboard::storyboardWithName(KLWebViewController::kStoryboardName, nullptr);
    // A missing storyboard, or a first screen of another class, gives null here and ends the share
    // quietly.
    auto page = std::dynamic_pointer_cast<KLWebViewController>(board ? board->instantiateInitialViewController() : nullptr);
    if (!page) return;
    page->setWebUrl(address);
    pushOnRoot(page);
}

void KLPassengerOrderController::_complaiRide() {
    // The role is fixed at 1, passenger: this screen belongs to the ride's own passenger, even
    // when it was opened from the driver side.
    if (const Json* r = ride()) KLOrderScreenActions::openComplaint(*r, 1, navigationController());
}

void KLPassengerOrderController::_blackDirver() {
    // Tag 0 is not the cancel alert's tag, so a confirmation falls through to blockDriver in
    // alertDissmissedBy.
    KLOrderScreenActions::showBlockAlert(std::dynamic_pointer_cast<KLAlertDelegate>(self<UIViewController>()), 0);
}

void KLPassengerOrderController::_rideRoute() {
    if (const Json* r = ride()) KLOrderScreenActions::openRouteMap(*r, navigationController());
}

// Index 1 is the confirm button; any other answer changes nothing. Every tag except the cancel
// alert's counts as the block dialog, so a new alert on this screen needs its own branch here, or
// confirming it would block the driver.
void KLPassengerOrderController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    if (index != 1) return;
    if (alert && alert->tag() == kPassengerCancelAlertTag) {
        cancelRiding();
        return;
    }
    blockDriver();
}

// The driver's cid is read when the dialog is confirmed. After the server agrees, blockUser sets
// "black_state" on the ride, and the next showPopMenu shows the block entry as done and disabled.
void KLPassengerOrderController::blockDriver() {
    const Json* r = ride();
    if (!r) return;
    KLOrderScreenActions::blockUser(self<KLOrderInfoBaseController>(), KLOrderScreenActions::partyCid(*r, "driver_user_info"));
}
