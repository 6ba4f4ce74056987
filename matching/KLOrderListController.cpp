/*
 * Feeds a refreshable table from an adapter that holds the orders as JSON; row count, cells,
 * heights and taps each ask it by index at the time of the call, so no copy of the rows is kept
 * here. While firstLoading_ exists, an appearance starts a reload. The reply comes back as an
 * optional message, passes through refreshSucceeded or a notice, then updates the paging state and
 * ends the animation, which also drops firstLoading_. Paging takes the same path through
 * startLoading and stopLoading. type_ has to be set before the first dataAdapter call, because the
 * adapter is chosen there once and then kept.
 */
#include "matching/KLOrderListController.h"

#include <nlohmann/json.hpp>

#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "core/model/DriverEntity.h"
#include "core/model/MapPointEntity.h"
#include "core/model/RideItemInfoEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserProfileEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLHomeInfo.h"
#include "core/session/KLUser.h"
#include "core/util/ApplicationUtils.h"
#include "matching/KLBookOrderTableViewCell.h"
#include "matching/KLOrderListAdapters.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/links/KLLinks.h"
#include "shell/links/KLOrderEntry.h"
#include "shell/push/KLDriverPushInfo.h"
#include "ui/KLPalette.h"
#include "ui/controls/KLBookOrderWatermarkView.h"
#include "ui/overlays/KLActivityIndicatorView.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLOrderListController) {
    cls.property("type", &Self::type, &Self::setType);
}

namespace {

constexpr const char* kOrderListStatusBarTouch = "STATUSBAR_TOUCHBEGIN";

// Rounds to one decimal, so a distance of 3.26 reads "3.3km" and one of 0.04 reads "0.0km".
std::string orderListKm(CLLocationCoordinate2D from, CLLocationCoordinate2D to) {
    return NSString::stringWithFormat("%.1fkm", {ApplicationUtils::distanceByKmBetweenA(from, to)});
}

}  // namespace

// An adapter already put in place through setAdapter wins, since the choice by type is made only
// while adapter_ is null. A later setType changes neither the adapter nor the type it was given.
std::shared_ptr<KLOrderListAdapter> KLOrderListController::dataAdapter() {
    if (!adapter_) {
        if (type_ == 3) {
            adapter_ = alloc<KLNearbyListAdapter>();
        } else {
            adapter_ = alloc<KLOrderListAdapter>();
            adapter_->setType(type_);
        }
    }
    return adapter_;
}

// Parses the row's JSON afresh on each call, so the result reflects the adapter's present content
// and belongs to the caller. Callers must test for nullptr before using it.
std::shared_ptr<RideItemInfoEntity> KLOrderListController::rideItemAtRow(NSInteger row) {
    const Json* item = dataAdapter()->orderAtIndex(row);
    return item && item->is_object() ? RideItemInfoEntity::fromDictionary(*item) : nullptr;
}

// Type 3 gives "OrderList_3". The begin and end of a page view both build the name here, so they
// pair up only if type_ stays the same while the screen is visible.
std::string KLOrderListController::pageName() const {
    return NSString::stringWithFormat("OrderList_%d", {static_cast<std::int32_t>(type_)});
}

void KLOrderListController::viewDidLoad() {
    KLRefreshTableController::viewDidLoad();
    dataAdapter();
    auto table = tableView();
    table->registerNibForCellReuseIdentifier(KLBookOrderTableViewCell::kNibName, kOrderCellIdentifier);
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    table->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    // The spinner is also the "first load not finished" flag: viewDidAppear tests the pointer and
    // stopRefreshing resets it. Creating it anywhere later than the first appearance would leave
    // the list without its initial load.
    firstLoading_ = alloc<KLActivityIndicatorView>();
    firstLoading_->initWithIndicatorColorAndSize(KLPalette::accent(), CGSizeMake(45, 45));
    const CGRect bounds = contentView()->bounds();
    firstLoading_->setCenter(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)));
    contentView()->addSubview(firstLoading_);
    firstLoading_->startAnimation();
}

void KLOrderListController::viewDidAppear(bool animated) {
    KLRefreshTableController::viewDidAppear(animated);
    // Once the first load has ended, coming back to this screen does not reload. That holds after
    // a failed load too, because stopRefreshing runs for either outcome.
    if (firstLoading_) startRefreshing();
    UsageAnalytics::primary()->beginLogPageView(pageName());
    // The flag keeps a second appearance without a disappearance between them from adding the
    // observer twice, which would scroll twice for one touch.
    if (!observingStatusBar_) {
        NSNotificationCenter::defaultCenter()->addObserver(self<NSObject>(), SEL("scrollToTop", &KLOrderListController::scrollToTop),
                                                          kOrderListStatusBarTouch, nullptr);
        observingStatusBar_ = true;
    }
}

void KLOrderListController::viewDidDisappear(bool animated) {
    KLRefreshTableController::viewDidDisappear(animated);
    UsageAnalytics::primary()->endLogPageView(pageName());
    // Observing stops with visibility, so a status bar touch scrolls the list on screen and not
    // one hidden behind it. Clearing the flag lets the next appearance register again.
    NSNotificationCenter::defaultCenter()->removeObserver(this, kOrderListStatusBarTouch, nullptr);
    observingStatusBar_ = false;
}

void KLOrderListController::scrollToTop() {
    auto table = tableView();
    // A thin strip at y 0 is enough: the table scrolls just far enough to show it, which from
    // further down means ending at the top.
    table->scrollRectToVisible(CGRectMake(0, 0, table->bounds().size.width, 0.1), true);
}

void KLOrderListController::startRefreshing() {
    // The reply may arrive after the screen has gone. The weak pointer keeps the pending request
    // from holding the controller alive, and a failed lock drops the reply.
    std::weak_ptr<KLOrderListController> weak = self<KLOrderListController>();
    dataAdapter()->reload([weak](const std::optional<std::string>& message) {
        auto me = weak.lock();
        if (!me) return;
        // A message means failure and is shown as it is; no message means success. Both branches
        // go on to the lines below, so the animation ends and the paging state is refreshed either
        // way.
        if (message) KLNotifyView::showMessage(*message);
        else me->refreshSucceeded();
        me->setCanLoadMore(me->dataAdapter()->hasNext());
        me->stopRefreshing();
    });
}

// Runs for a successful reload only. A failed one leaves the counts alone, and so does loading a
// further page, which calls reloadData directly.
void KLOrderListController::refreshSucceeded() {
    if (type_ == 1) KLDriverPushInfo::sharedInfo()->setWorkCount(0);
    if (type_ == 2) KLDriverPushInfo::sharedInfo()->setHomeCount(0);
    reloadData();
}

void KLOrderListController::stopRefreshing() {
    KLRefreshTableController::stopRefreshing();
    if (firstLoading_) {
        firstLoading_->stopAnimation();
        firstLoading_->removeFromSuperview();
        firstLoading_.reset();
    }
}

void KLOrderListController::startLoading() {
    std::weak_ptr<KLOrderListController> weak = self<KLOrderListController>();
    // Success redraws through reloadData, so the empty view is reconsidered here as well. On
    // failure the table is not redrawn, while hasNext still decides whether another page may be
    // asked for.
    dataAdapter()->loadNext([weak](const std::optional<std::string>& message) {
        auto me = weak.lock();
        if (!me) return;
        if (message) KLNotifyView::showMessage(*message);
        else me->reloadData();
        me->setCanLoadMore(me->dataAdapter()->hasNext());
        me->stopLoading();
    });
}

void KLOrderListController::reloadData() {
    tableView()->reloadData();
    if (dataAdapter()->orderCount() > 0) {
        if (empty_) empty_->setHidden(true);
        return;
    }
    // Built on the first empty result and then only hidden or shown, so its tip and link are
    // settled at that moment. If the nib gives nothing, empty_ stays null and the next empty
    // reload tries again.
    if (!empty_) {
        empty_ = KLBookOrderWatermarkView::loadFromNib();
        if (!empty_) return;
        empty_->tipLabel()->setText(dataAdapter()->emptyListTip());
        empty_->setFrame(contentView()->bounds());
        contentView()->addSubview(empty_);
        const auto user = GlobalObj::userInfoEntity();
        // A missing user or missing driver info counts as not certified, so the link is offered in
        // those cases too.
        const bool certified = user && user->driverInfo && user->driverInfo->allVerified == 3;
        if (type_ == 3 && !certified) {
            empty_->linkBtn()->addTarget(self<NSObject>(), SEL("gotoVerifyDriver", &KLOrderListController::gotoVerifyDriver),
                                         UIControlEventTouchUpInside);
            empty_->linkBtn()->setTitle("去认证", UIControlStateNormal);
            empty_->linkBtn()->setHidden(false);
        }
    }
    empty_->setHidden(false);
}

void KLOrderListController::gotoVerifyDriver() {
    ApplicationUtils::gotoDriverInfoSettingInCurrentViewController(self<UIViewController>());
}

// The order of the tests decides the result. With allVerified 3, an account status other than 1
// gives 2 whatever the licence value is; with status 1, a licence value of 2 gives -1 and a value
// of 1 gives 0.
std::int64_t KLOrderListController::driverAuthStats() {
    const Value driver = KLUser::currentUser()->driverInfo();
    if (driver["allVerified"].integerValue() != 3) return 0;
    if (KLHomeInfo::sharedInfo()->valueForKey("driver_account_status").integerValue() != 1) return 2;
    if (driver["rep_driver_lic_enable"].integerValue() > 1) return -1;
    return 0;
}

NSInteger KLOrderListController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(dataAdapter()->orderCount());
}

UITableViewCellRef KLOrderListController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                         const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kOrderCellIdentifier, indexPath);
    if (auto order = std::dynamic_pointer_cast<KLBookOrderTableViewCell>(cell)) order->configWithRideItem(rideItemAtRow(indexPath.row()));
    updateCellDistanceForIndex(cell, indexPath);
    return cell;
}

void KLOrderListController::updateCellDistanceForIndex(const UITableViewCellRef& cell, const NSIndexPath& indexPath) {
    auto order = std::dynamic_pointer_cast<KLBookOrderTableViewCell>(cell);
    if (!order) return;
    // Cells are reused, so all three views are hidden first; otherwise a row without an item or a
    // point would keep showing the previous row's distance.
    order->startAddrDistance()->setHidden(true);
    order->endAddrDistance()->setHidden(true);
    order->businessAddrBtn()->setHidden(true);
    auto item = rideItemAtRow(indexPath.row());
    if (!item) return;
    auto show = &KLOrderListController::showDistanceBetween;
    const auto user = GlobalObj::userInfoEntity();
    const auto profile = user ? user->user_profile_info : nullptr;
    const auto home = profile ? profile->living_point : nullptr;
    const auto work = profile ? profile->working_point : nullptr;
    // To work, the start is measured from home and the end from the workplace; from work, the two
    // points swap. A missing profile or point just leaves that label hidden.
    if (type_ == 1) {
        show(order->startAddrDistance(), item->from_poi, home);
        show(order->endAddrDistance(), item->to_poi, work);
    } else if (type_ == 2) {
        show(order->startAddrDistance(), item->from_poi, work);
        show(order->endAddrDistance(), item->to_poi, home);
    } else {
        // Other types measure the start from the current location and leave the end distance
        // hidden. The business button needs only the destination, so it can appear without a
        // location.
        if (auto here = KLLocationService::defaultService()->currentLocation(); here && item->from_poi) {
            order->startAddrDistance()->setText(orderListKm(item->from_poi->coordinate(), here->coordinate()));
            order->startAddrDistance()->setHidden(false);
        }
        if (item->to_poi && !item->to_poi->business.empty()) order->businessAddrBtn()->setHidden(false);
    }
    order->setNeedsLayout();
}

void KLOrderListController::showDistanceBetween(const std::shared_ptr<UILabel>& label, const std::shared_ptr<MapPointEntity>& from,
                                                const std::shared_ptr<MapPointEntity>& to) {
    if (!label || !from || !to) return;
    label->setText(orderListKm(from->coordinate(), to->coordinate()));
    label->setHidden(false);
}

// Works on the raw JSON, so a height costs no parsed entity. {"status":"new"} gives 134, the same
// with a priceText of "12" gives 161, and an object without a status gives 161. A priceText that
// is not a string counts as empty.
CGFloat KLOrderListController::rowHeightOf(const Json* item) {
    if (!item || !item->is_object()) return kShortRowHeight;
    auto text = [&](const char* key) {
        auto it = item->find(key);
        return it != item->end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (!text("priceText").empty()) return kTallRowHeight;
    return text("status") == "new" ? kShortRowHeight : kTallRowHeight;
}

std::optional<CGFloat> KLOrderListController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    return rowHeightOf(dataAdapter()->orderAtIndex(indexPath.row()));
}

std::optional<CGFloat> KLOrderListController::tableViewEstimatedHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return kShortRowHeight;
}

// A null item yields the id "0" instead of failing; the tap handler returns before that can
// happen.
std::shared_ptr<KLOrderEntry> KLOrderListController::initialOrderDetailController(
    const std::shared_ptr<RideItemInfoEntity>& item) {
    auto entry = KLLinks::orderEntry();
    if (!entry) return nullptr;
    // Ids are 64-bit: written in full, never cut to 32 bits.
    entry->setRid(std::to_string(item ? item->_id : 0));
    entry->setRole(2);
    entry->setFromType(static_cast<long>(type_));
    return entry;
}

void KLOrderListController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    auto item = rideItemAtRow(indexPath.row());
    if (!item) return;
    auto entry = initialOrderDetailController(item);
    // The entry is known only by its link interface, so it is cast to a view controller before
    // being pushed. A null entry or one that is no controller ends the tap with no effect.
    auto screen = std::dynamic_pointer_cast<UIViewController>(entry);
    if (screen && navigationController()) navigationController()->pushViewController(screen, true);
}
