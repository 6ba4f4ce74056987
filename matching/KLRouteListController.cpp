/*
 * Lists drivers' routes: each row takes raw Json from the adapter, hands it to a
 * KLDriverRouteCell, then adds the distance to the route's start and the business area of its end.
 * KLRouteListController holds this shared flow, and the two subclasses supply the adapter, the
 * reuse identifier and the hooks configEnd and didConfigure. The identifier registered in
 * viewDidLoad is asked for again for each row, so both calls must get the same string. Selecting a
 * row pushes the driver's route page if the route has an id.
 */
#include "matching/KLRouteListController.h"

#include <nlohmann/json.hpp>

#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "core/util/ApplicationUtils.h"
#include "matching/KLDriverRouteCell.h"
#include "matching/KLOrderListAdapters.h"
#include "matching/MatchingScreens.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/table/UITableView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLSceneDriverRouteListController) {}
KELO_CLASS(KLNearbyDriverRouteListController) {}

namespace {

// Passes null on at each level, so callers test only the final result. A point that is not a Json
// object counts as absent.
const Json* routeListPoint(const Json* route, const char* which) {
    const Json* info = route ? platform::jsonMember(*route, "route_info") : nullptr;
    const Json* point = info ? platform::jsonMember(*info, which) : nullptr;
    return point && point->is_object() ? point : nullptr;
}

}  // namespace

void KLRouteListController::viewDidLoad() {
    KLOrderListController::viewDidLoad();
    tableView()->registerNibForCellReuseIdentifier(KLDriverRouteCell::kNibName, routeCellIdentifier());
}

UITableViewCellRef KLRouteListController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                         const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(routeCellIdentifier(), indexPath);
    auto route = std::dynamic_pointer_cast<KLDriverRouteCell>(cell);
    if (route) {
        const Json* item = dataAdapter()->orderAtIndex(indexPath.row());
        // A missing row is passed as nullopt, so the cell is configured in that case too.
        route->configWithRouteHasFromRide(item ? std::optional<Json>(*item) : std::nullopt, showsInvitation());
    }
    // Runs after the general configuration, and didConfigure runs last, so a subclass hook has the
    // final word on the cell.
    updateCellDistanceForIndex(cell, indexPath);
    if (route) didConfigure(*route);
    return cell;
}

void KLRouteListController::updateCellDistanceForIndex(const UITableViewCellRef& cell, const NSIndexPath& indexPath) {
    auto route = std::dynamic_pointer_cast<KLDriverRouteCell>(cell);
    if (!route) return;
    const Json* item = dataAdapter()->orderAtIndex(indexPath.row());
    if (const Json* start = routeListPoint(item, "start_point")) {
        // Without a known location the distance is left as the cell already has it. The text has
        // one decimal, so 2.34 shows as "2.3km".
        if (auto here = KLLocationService::defaultService()->currentLocation()) {
            const CLLocationCoordinate2D point{platform::doubleValue(*start, "latitude"), platform::doubleValue(*start, "longitude")};
            route->configStartDistance(
                NSString::stringWithFormat("%.1fkm", {ApplicationUtils::distanceByKmBetweenA(here->coordinate(), point)}));
        }
    }
    const Json* end = routeListPoint(item, "end_point");
    std::optional<std::string> business;
    // Stays nullopt when the end point or its "business" key is absent. configEnd is called either
    // way, so each subclass decides what a missing area means.
    if (end && platform::containsKey(*end, "business")) business = platform::stringValue(*end, "business");
    configEnd(*route, business);
}

void KLRouteListController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    const Json* item = dataAdapter()->orderAtIndex(indexPath.row());
    const Json* info = item ? platform::jsonMember(*item, "route_info") : nullptr;
    const Json* id = info ? platform::jsonMember(*info, "id") : nullptr;
    // A route without an id cannot be opened, so the tap does nothing.
    if (!id) return;
    auto page = MatchingScreens::driverRoutePage(std::to_string(platform::integerValue(*id)), fromRide());
    if (page && navigationController()) navigationController()->pushViewController(page, true);
}

std::shared_ptr<KLOrderListAdapter> KLSceneDriverRouteListController::dataAdapter() {
    if (!adapter()) setAdapter(alloc<KLSceneDriverRouteListAdapter>());
    return adapter();
}

void KLSceneDriverRouteListController::viewDidLoad() {
    KLRouteListController::viewDidLoad();
    setType(21);
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLBaseTableController::goBack));
}

void KLSceneDriverRouteListController::configEnd(KLDriverRouteCell& cell, const std::optional<std::string>& business) {
    // A missing or empty area leaves the cell's end untouched; the end distance is passed as
    // nullopt because this list does not work one out.
    if (business && !business->empty()) cell.configEndDistanceEndBusiness(std::nullopt, business);
}

std::shared_ptr<KLOrderListAdapter> KLNearbyDriverRouteListController::dataAdapter() {
    if (!adapter()) setAdapter(alloc<KLNearbyDriverDriverAdapter>());
    return adapter();
}

void KLNearbyDriverRouteListController::configEnd(KLDriverRouteCell& cell, const std::optional<std::string>& business) {
    // Unlike the scene list, this passes nullopt and empty strings on, so the cell is told about a
    // missing area as well.
    cell.configWithEndBusiness(business);
}

void KLNearbyDriverRouteListController::didConfigure(KLDriverRouteCell& cell) { cell.showInviteDesc(); }
