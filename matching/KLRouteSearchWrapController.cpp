#include "matching/KLRouteSearchWrapController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLRouteSearchWrapController) {
    cls.property("type", &Self::type, &Self::setType);
    cls.property("role", &Self::role, &Self::setRole);
}

void KLRouteSearchWrapController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("顺路订单");
}
