/*
 * Runs the base screen's loading, then titles the page; adds no views.
 */
#include "payment/KLDiscountViewController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLDiscountViewController) {
}

void KLDiscountViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("优惠券");
}
