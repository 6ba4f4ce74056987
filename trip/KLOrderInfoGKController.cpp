#include "trip/KLOrderInfoGKController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "trip/KLOrderLanding.h"

KELO_CLASS(KLOrderInfoGKController) {
    cls.property("rid", &Self::rid, &Self::setRid);
    cls.property("role", &Self::role, &Self::setRole);
    cls.property("fromType", &Self::fromType, &Self::setFromType);
    cls.property("insert", &Self::insert, &Self::setInsert);
    cls.readonly("reloadCount", &Self::reloadCount);
}

void KLOrderInfoGKController::viewDidLoad() {
    KLOrderInfoBaseController::viewDidLoad();
    setTitle("订单详情");
    // The booked order, until the order screens take the entry's place.
    KLOrderLanding::landingIn(contentView(), rid_);
}
