/*
 * Narrows the general order list to orders that can join one ride, and measures them against that
 * ride instead of leaving the base's distances in place. The ride's copy and its id are the shared
 * state: the id goes to the adapter and to an opened order, while the copy supplies the start and
 * end for distances and for the order's line. Both should be set before the view loads, since the
 * adapter reads the id just once.
 */
#include "matching/KLMultiRideListController.h"

#include "core/model/MapPointEntity.h"
#include "core/model/MultiRideEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/RideItemInfoEntity.h"
#include "core/util/ApplicationUtils.h"
#include "matching/KLBookOrderTableViewCell.h"
#include "matching/KLOrderListAdapters.h"
#include "matching/MatchingScreens.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/links/KLOrderEntry.h"
#include "ui/KLBarButtonItem.h"
#include "ui/controls/KLBookOrderWatermarkView.h"
#include "ui/screens/ZBNavigationController.h"

// The property is a plain string, so the empty string stands for "no id" in both directions.
KELO_CLASS(KLMultiRideListController) {
    cls.property(
        "rideId", [](const Self& s) { return s.rideId().value_or(""); },
        [](Self& s, std::string id) { s.setRideId(id.empty() ? std::nullopt : std::optional(id)); });
}

// A null ride clears the stored one.
void KLMultiRideListController::setRideItem(const std::shared_ptr<RideEntity>& ride) {
    rideItem_ = ride ? std::dynamic_pointer_cast<RideEntity>(ride->copy()) : nullptr;
}

// Makes the adapter on the first call and hands back the same one afterwards.
std::shared_ptr<KLOrderListAdapter> KLMultiRideListController::dataAdapter() {
    if (!adapter()) {
        auto multi = alloc<KLMultiRideListAdapter>();
        multi->setRideId(rideId_);
        setAdapter(multi);
    }
    return adapter();
}

void KLMultiRideListController::viewDidLoad() {
    setType(6);
    // The id as written in full (a 64-bit id).
    if (rideItem_) rideId_ = std::to_string(rideItem_->_id);
    // The type and the id are set before the base class loads, so an adapter first made from here
    // on gets the ride's id. A ride replaces an id set through the property; without a ride that
    // id stays.
    KLOrderListController::viewDidLoad();
    setTitle("拼车1+1订单");
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLBaseTableController::goBack));
    auto rule = alloc<KLBarButtonItem>();
    rule->initWithTitle("规则说明", 0, self<NSObject>(), SEL("multiRule", &KLMultiRideListController::multiRule));
    setRightItem(rule);
}

void KLMultiRideListController::multiRule() {
    UsageAnalytics::primary()->event("d_orderlist_carpool_rule");
    auto page = MatchingScreens::webPage(MatchingScreens::operatorPage("/h5/zhuanche/duopin/rule.html"));
    if (page && navigationController()) navigationController()->pushViewController(page, true);
}

void KLMultiRideListController::reloadData() {
    KLOrderListController::reloadData();
    // Written after the base reload, so this text is the one that remains.
    if (emptyView()) emptyView()->tipLabel()->setText("目前还没有合适的1+1订单");
}

// Runs after the base has filled the cell and then overwrites both distances: order start to ride
// start, order end to ride end. The business button is hidden even when there is no ride or no
// item for the row; in that case the base's distances stay.
void KLMultiRideListController::updateCellDistanceForIndex(const UITableViewCellRef& cell, const NSIndexPath& indexPath) {
    KLOrderListController::updateCellDistanceForIndex(cell, indexPath);
    auto order = std::dynamic_pointer_cast<KLBookOrderTableViewCell>(cell);
    if (!order) return;
    order->businessAddrBtn()->setHidden(true);
    auto item = rideItemAtRow(indexPath.row());
    if (!rideItem_ || !item) return;
    showDistanceBetween(order->startAddrDistance(), item->from_poi, rideItem_->from_poi);
    showDistanceBetween(order->endAddrDistance(), item->to_poi, rideItem_->to_poi);
    // New distance texts change the widths the cell has to share out, so it must be laid out
    // again.
    order->setNeedsLayout();
}

std::shared_ptr<KLOrderEntry> KLMultiRideListController::initialOrderDetailController(
    const std::shared_ptr<RideItemInfoEntity>& item) {
    auto entry = KLOrderListController::initialOrderDetailController(item);
    entry->setInsert(rideId_.value_or(""));
    auto line = alloc<MapLineEntity>();
    if (rideItem_) {
        line->from_poi = rideItem_->from_poi;
        line->to_poi = rideItem_->to_poi;
    }
    // The line is set even without a ride; its two ends are then left as they were created.
    entry->setAccessoryLine(line);
    return entry;
}
