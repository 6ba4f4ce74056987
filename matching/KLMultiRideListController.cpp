#include "matching/KLMultiRideListController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLMultiRideListController) {
}

void KLMultiRideListController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("拼单订单");
}
