/*
 * Lets the passenger pick a reason, confirm and cancel the ride. The ride's status at init fixes
 * cancelType_, which selects the reason list to request and what follows a successful
 * cancellation. The table draws its tick from selectRow_, while complete() checks the choice,
 * stores it in reason_ and opens an alert; the request goes out only from the alert's callback.
 * Once the server accepts, cancelled_ is set and the stack is either rebuilt around the success
 * page or popped to its first screen.
 */
#include "trip/riding/KLCancelTripViewController.h"

#include <algorithm>
#include <string>

#include "core/api/HttpManager.h"
#include "core/model/RideEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "trip/riding/CancelReasonEntity.h"
#include "trip/riding/KLCancelInputView.h"
#include "trip/riding/KLCancelReasonCell.h"
#include "trip/riding/KLCancelTripSuccessController.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLCancelTripViewController) {
    cls.readonly("selectRow", [](KLCancelTripViewController& c) { return static_cast<std::int64_t>(c.selectRow()); });
    cls.readonly("cancelType", [](KLCancelTripViewController& c) { return static_cast<std::int64_t>(c.cancelType()); });
}

// Must run before the view loads, because viewDidLoad requests the list that matches cancelType_.
void KLCancelTripViewController::initWithRideInfo(const std::shared_ptr<RideEntity>& ride) {
    init();
    ride_ = ride;
    // The condition covers both tests, so a null ride gives 0 just like an unpaid one.
    cancelType_ = ride && ride->rideStatus() == KLRideStatus::Paid ? 1 : 0;
}

// A missing ride gives "0" instead of failing.
std::string KLCancelTripViewController::rideIdText() const { return std::to_string(ride_ ? ride_->_id : 0); }

void KLCancelTripViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("选择取消理由");
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("back", &KLCancelTripViewController::back));
    auto submit = ZBNavigationController::setNavigationBarRightItemWithTitle(
        "提交", self<UIViewController>(), SEL("complete", &KLCancelTripViewController::complete));
    // Stays disabled until a row is picked, since there is no reason to send before that.
    if (submit) submit->setEnabled(false);
    submit_ = submit;
    // -1 stands for no choice, because 0 is already the first row.
    selectRow_ = -1;
    auto content = contentView();
    content->setBackgroundColor(KLPalette::pageBackground());

    // The table ends 64 points above the content's bottom, and keeps that margin as the content
    // view takes its size under the bar.
    auto table = alloc<UITableView>();
    const CGRect bounds = content->bounds();
    // The lower bound matters when the content has little height yet: 40 - 64 would otherwise give
    // a table -24 high.
    table->initWithFrameStyle(CGRectMake(0, 0, bounds.size.width, std::max<CGFloat>(0, bounds.size.height - kTableBottomMargin)),
                              UITableViewStylePlain);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    table->setBackgroundColor(UIColor::clearColor());
    // The cast crosses from the controller to its data source interface and shares the same
    // ownership; it would give null if the class did not implement it.
    table->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self<UIViewController>()));
    table->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self<UIViewController>()));
    content->addSubview(table);
    table_ = table;

    const CGFloat width = content->bounds().size.width;
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, width, 30));
    header->setBackgroundColor(UIColor::whiteColor());
    auto notice = alloc<UILabel>();
    notice->initWithFrame(CGRectMake(0, 5, width, 20));
    notice->setText(kRefusalNotice);
    notice->setTextColor(KLPalette::textPlaceholder());
    notice->setTextAlignment(NSTextAlignmentCenter);
    notice->setFont(UIFont::systemFontOfSize(12));
    header->addSubview(notice);
    table->setTableHeaderView(header);

    // Comes last so that the table exists when the reply reloads it.
    loadReasonListRequest();
}

void KLCancelTripViewController::loadReasonListRequest() {
    ValueDictionary params;
    // Type 1, a paid ride, asks for list "1"; type 0 asks for list "2".
    params.set("type", Value(cancelType_ == 1 ? "1" : "2"));
    std::weak_ptr<KLCancelTripViewController> weak = weakSelf<KLCancelTripViewController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        kReasonListPath, std::move(params), true, kReasonCacheSeconds,
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            // The page may have been closed while the request ran; the weak reference lets it go
            // and the reply is then dropped.
            auto me = weak.lock();
            if (!me) return;
            // A non-zero code is a refusal: its message is shown and the current rows stay. A
            // missing status counts as success.
            if (status && status->code() != 0) {
                KLNotifyView::showMessage(status->message().value_or(""));
                return;
            }
            auto list = std::dynamic_pointer_cast<CancelReasonEntityList>(model);
            // A model of another type empties the list instead of leaving old rows behind.
            me->reasons_ = list ? list->list : std::vector<std::shared_ptr<CancelReasonEntity>>{};
            if (auto table = me->tableView()) table->reloadData();
        },
        [](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            KLNotifyView::showMessage(error ? error->localizedDescription() : std::string());
        },
        HttpModelClass::of<CancelReasonEntityList>());
}

NSInteger KLCancelTripViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(reasons_.size());
}

std::optional<CGFloat> KLCancelTripViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return KLCancelReasonCell::kRowHeight;
}

UITableViewCellRef KLCancelTripViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                              const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KLCancelReasonCell>(tableView->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = loadLastNibObject<KLCancelReasonCell>(KLCancelReasonCell::kNibName);
        // Without the identifier a later dequeue could not find this cell again.
        cell->setReuseIdentifier(kCellIdentifier);
    }
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    const auto row = static_cast<std::size_t>(indexPath.row());
    cell->resonLabel()->setText(row < reasons_.size() ? reasons_[row]->content : std::string(kOtherReason));
    // Worked out afresh for each row, because a reused cell still shows the tick state of the row
    // it served before.
    const bool ticked = static_cast<long>(row) == selectRow_;
    cell->selectIcon()->setImage(UIImage::imageNamed(ticked ? "b14_checkbox_check" : "b14_checkbox"));
    if (ticked) tickedIcon_ = cell->selectIcon();
    return cell;
}

void KLCancelTripViewController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    const long row = static_cast<long>(indexPath.row());
    // Tapping the ticked row again changes nothing, so a choice can be moved but not cleared.
    if (row == selectRow_ || row < 0 || row > static_cast<long>(reasons_.size())) return;
    if (auto submit = submitButton()) submit->setEnabled(true);
    // The old tick has to go before tickedIcon_ is overwritten below; afterwards the former icon
    // could no longer be reached.
    if (auto icon = tickedIcon_.lock()) icon->setImage(UIImage::imageNamed("b14_checkbox"));
    // The table returns no cell for a row that is off screen; such a row gets its tick from
    // selectRow_ when it is next drawn.
    if (auto cell = std::dynamic_pointer_cast<KLCancelReasonCell>(tableView->cellForRowAtIndexPath(indexPath))) {
        cell->selectIcon()->setImage(UIImage::imageNamed("b14_checkbox_check"));
        tickedIcon_ = cell->selectIcon();
    }
    selectRow_ = row;
    if (otherChosen()) {
        // Created once and then kept, so text already typed survives a switch to another reason
        // and back.
        if (!inputBox_) inputBox_ = KLCancelInputView::inputBox();
        tableView->setTableFooterView(inputBox_);
    }
}

void KLCancelTripViewController::complete() {
    // Repeats the check behind the disabled button, and keeps the index into reasons_ from being
    // negative.
    if (selectRow_ < 0 || selectRow_ > static_cast<long>(reasons_.size())) return;
    if (otherChosen()) {
        const std::string typed = inputBox_ ? inputBox_->text() : std::string();
        // Measured in UTF-16 units, as in the box's own count, so the number the passenger sees is
        // the one tested here.
        if (platform::utf16Length(typed) < kOtherReasonMinLength) {
            KLNotifyView::showMessage("请至少输入至少10个字");
            return;
        }
        reason_ = typed;
    } else {
        // Copied now, so the request sends the reason that was chosen when the alert opened.
        reason_ = reasons_[static_cast<std::size_t>(selectRow_)]->content;
    }
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTitle(std::string("提示"));
    alert->setContent(std::string("确认取消订单？"));
    alert->setCancelText(std::string("取消"));
    alert->setConfirmText(std::string("确认"));
    alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self<UIViewController>()));
    alert->show();
}

// Index 1 sends the cancellation. With another index the page stays as it is, and the reason can
// be changed or submitted again.
void KLCancelTripViewController::alertDissmissedBy(const std::shared_ptr<KLAlertView>&, long index) {
    if (index == 1) loadSubmitCancelReasonRequest();
}

void KLCancelTripViewController::loadSubmitCancelReasonRequest() {
    // The ride's type decides the path of the request; without a ride the ordinary path is used.
    const bool interCity = ride_ && ride_->type == KLRideTypeInterCity;
    auto user = GlobalObj::userInfoEntity();
    ValueDictionary params;
    // A missing user or token is sent as an empty string, which leaves the decision to the server.
    params.set("user_cid", Value(user ? user->cid : std::string()));
    params.set("token", Value(KLAuth::token().value_or("")));
    params.set("ride_id", Value(rideIdText()));
    params.set("reason", Value(reason_));
    std::weak_ptr<KLCancelTripViewController> weak = weakSelf<KLCancelTripViewController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        interCity ? kCancelInterCityPath : kCancelPath, std::move(params),
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>&, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            if (status && status->code() != 0) {
                KLNotifyView::showMessage(status->message().value_or(""));
                return;
            }
            // Set before any navigation, so that back() no longer returns to the previous screen.
            me->cancelled_ = true;
            if (me->cancelType_ == 1) {
                // This replaces the stack and drops this page from it; the strong reference in me
                // keeps the controller alive until the callback ends.
                me->navigateToSuccess();
                UsageAnalytics::primary()->event("taxi_passenger_cancel_success3");
                ApplicationUtils::updateUserInfo();
            } else {
                KLNotifyView::showMessage("取消成功");
                if (auto navigation = me->navigationController()) navigation->popToRootViewControllerAnimated(true);
            }
        },
        [](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            KLNotifyView::showMessage(error ? error->localizedDescription() : std::string());
        });
}

void KLCancelTripViewController::back() {
    auto navigation = navigationController();
    if (!navigation) return;
    // After a cancellation the way back leads to the first screen, past the pages of the ride;
    // before it, one step back is enough.
    if (cancelled_) {
        navigation->popToRootViewControllerAnimated(true);
    } else {
        navigation->popViewControllerAnimated(true);
    }
}

void KLCancelTripViewController::navigateToSuccess() {
    auto navigation = navigationController();
    if (!navigation || navigation->viewControllers().empty()) return;
    auto page = alloc<KLCancelTripSuccessController>();
    page->init();
    page->setRideID(rideIdText());
    // A stack of home, ride and this page becomes home and the success page, so the cancellation
    // form cannot be reached again by going back.
    navigation->setViewControllers({navigation->viewControllers().front(), page}, true);
}
