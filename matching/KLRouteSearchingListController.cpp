#include "matching/KLRouteSearchingListController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLRouteSearchingListController) {
    cls.property("routeId", &Self::routeId, &Self::setRouteId);
    cls.property("type", &Self::type, &Self::setType);
}

void KLRouteSearchingListController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("路线订单");
}
