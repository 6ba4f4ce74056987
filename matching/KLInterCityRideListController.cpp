/*
 * Narrows the general order list to intercity rides: its adapter gets the route id, the list is
 * given type 7, and an opened order can carry the end points of the screen's own ride as an extra
 * line.
 */
#include "matching/KLInterCityRideListController.h"

#include "core/model/MultiRideEntity.h"
#include "core/model/RideEntity.h"
#include "matching/KLOrderListAdapters.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "shell/links/KLOrderEntry.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLInterCityRideListController) {}

// Creates the adapter on first use and reads the route id only then, so setRouteId has to come
// before the first call.
std::shared_ptr<KLOrderListAdapter> KLInterCityRideListController::dataAdapter() {
    if (!adapter()) {
        auto intercity = alloc<KLInterCityListAdapter>();
        intercity->setRouteId(routeId_);
        setAdapter(intercity);
    }
    return adapter();
}

void KLInterCityRideListController::viewDidLoad() {
    KLOrderListController::viewDidLoad();
    setType(7);
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLBaseTableController::goBack));
}

std::shared_ptr<KLOrderEntry> KLInterCityRideListController::initialOrderDetailController(
    const std::shared_ptr<RideItemInfoEntity>& item) {
    auto entry = KLOrderListController::initialOrderDetailController(item);
    if (rideEntity_) {
        auto line = alloc<MapLineEntity>();
        line->from_poi = rideEntity_->from_poi;
        line->to_poi = rideEntity_->to_poi;
        entry->setAccessoryLine(line);
    }
    return entry;
}
