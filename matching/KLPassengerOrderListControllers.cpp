/*
 * Provides the two passenger-side order lists by overriding a few hooks of KLOrderListController:
 * which adapter holds the data, how a row's cell is finished, how high the row is and how the
 * opened order screen is prepared. Both cell methods let the base build the cell and then adjust
 * it, so the base call has to come first. Heights are read from the adapter's raw Json while cells
 * are filled from the row's ride item, so both must read the order's status the same way.
 */
#include "matching/KLPassengerOrderListControllers.h"

#include <nlohmann/json.hpp>

#include "core/model/DriverEntity.h"
#include "core/model/RideItemInfoEntity.h"
#include "core/model/UserItemInfoEntity.h"
#include "matching/KLBookOrderTableViewCell.h"
#include "matching/KLOrderListAdapters.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/links/KLOrderEntry.h"
#include "ui/KLLabel.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLScenePassengerOrderListController) {}
KELO_CLASS(KLNearbyPassengerOrderListController) {}

// Creates the adapter on the first call and keeps it through setAdapter, so later calls get the
// same object with the orders it holds.
std::shared_ptr<KLOrderListAdapter> KLScenePassengerOrderListController::dataAdapter() {
    if (!adapter()) setAdapter(alloc<KLScenePassengerOrderListAdapter>());
    return adapter();
}

void KLScenePassengerOrderListController::viewDidLoad() {
    KLOrderListController::viewDidLoad();
    // Set after the base viewDidLoad, so the base still sees the earlier type while it loads. The
    // cell method reads this value back for setOrderFromType.
    setType(21);
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLBaseTableController::goBack));
}

UITableViewCellRef KLScenePassengerOrderListController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                       const NSIndexPath& indexPath) {
    auto cell = KLOrderListController::tableViewCellForRowAtIndexPath(tableView, indexPath);
    // A cell of another class makes the cast null and is returned as the base built it. The type
    // is handed over first, so it is in place when configWithRideItem runs.
    if (auto order = std::dynamic_pointer_cast<KLBookOrderTableViewCell>(cell)) {
        order->setOrderFromType(static_cast<long>(type()));
        order->configWithRideItem(rideItemAtRow(indexPath.row()));
    }
    return cell;
}

std::optional<CGFloat> KLScenePassengerOrderListController::tableViewHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                             const NSIndexPath& indexPath) {
    const Json* item = dataAdapter()->orderAtIndex(indexPath.row());
    if (!item || !item->is_object()) return kShortRowHeight;
    const Json* driver = platform::jsonMember(*item, "driver_user_info");
    const bool hasDriver = driver && platform::hasKey(*driver, "cid");
    // Tall needs both a driver with a "cid" and a status other than "new". A driver with status
    // "new" gives the short row; a driver with no status reads as "" and gives the tall one.
    return hasDriver && platform::stringValue(*item, "status").value_or("") != "new" ? kTallRowHeight : kShortRowHeight;
}

std::shared_ptr<KLOrderEntry> KLScenePassengerOrderListController::initialOrderDetailController(
    const std::shared_ptr<RideItemInfoEntity>& item) {
    auto entry = KLOrderListController::initialOrderDetailController(item);
    entry->setRole(static_cast<long>(role_));
    return entry;
}

std::shared_ptr<KLOrderListAdapter> KLNearbyPassengerOrderListController::dataAdapter() {
    if (!adapter()) setAdapter(alloc<KLNearbyPassengerAdapter>());
    return adapter();
}

UITableViewCellRef KLNearbyPassengerOrderListController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                        const NSIndexPath& indexPath) {
    auto cell = KLOrderListController::tableViewCellForRowAtIndexPath(tableView, indexPath);
    auto order = std::dynamic_pointer_cast<KLBookOrderTableViewCell>(cell);
    auto item = rideItemAtRow(indexPath.row());
    if (!order || !item) return cell;
    order->setEnabed(true);
    // A cell may come back from another row, so the driver tag is first hidden and its width and
    // spacing set to 0. Only the branch for a taken order restores them; without the reset a new
    // order could show the previous row's tag.
    order->driverTagLabel()->setHidden(true);
    order->setDriverTagConsW(0);
    order->setPriceTextToDriverTagLeading(0);
    order->configPassengerStatusWithRide(*item);
    // This split must match the height method below: the bottom view is 27 points high, which is
    // the difference between the 161 and 134 point rows.
    if (item->status == "new") {
        order->bottomView()->setHidden(true);
        order->setBottomViewConsHeight(0);
    } else {
        order->setDriverTagConsW(44);
        order->setPriceTextToDriverTagLeading(5);
        order->driverTagLabel()->setHidden(false);
        const auto& driver = item->driver_user_info;
        const std::string name = driver ? driver->name : std::string();
        const std::string car = driver && driver->driverinfo ? driver->driverinfo->carTypeName : std::string();
        // A missing driver or car leaves its part empty, but the space is still added.
        order->priceTextLabel()->setText(name + " " + car);
        order->bottomView()->setHidden(false);
        order->setBottomViewConsHeight(27);
    }
    order->togetherImageView()->setImage(UIImage::imageNamed(item->mride_price_info ? "icon_list_1+1" : "icon_transport"));
    return cell;
}

std::optional<CGFloat> KLNearbyPassengerOrderListController::tableViewHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                              const NSIndexPath& indexPath) {
    const Json* item = dataAdapter()->orderAtIndex(indexPath.row());
    // A missing row or status does not count as new and so gets the tall height, whereas the scene
    // list gives a missing row the short one.
    const bool isNew = item && item->is_object() && platform::stringValue(*item, "status").value_or("") == "new";
    return isNew ? kShortRowHeight : kTallRowHeight;
}

std::shared_ptr<KLOrderEntry> KLNearbyPassengerOrderListController::initialOrderDetailController(
    const std::shared_ptr<RideItemInfoEntity>& item) {
    auto entry = KLOrderListController::initialOrderDetailController(item);
    entry->setRole(1);
    entry->setFromRide(Json());
    return entry;
}
