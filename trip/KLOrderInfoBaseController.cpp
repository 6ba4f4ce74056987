#include "trip/KLOrderInfoBaseController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "shell/push/KLOrderHandler.h"

void KLOrderInfoBaseController::setNeedsUpdate() {
    needsUpdate_ = true;
    auto navigation = navigationController();
    if (navigation && navigation->topViewController().get() == this) reloadOrderDetail();
}

void KLOrderInfoBaseController::reloadOrderDetail() {
    needsUpdate_ = false;
    ++reloadCount_;
}

void KLOrderInfoBaseController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    listening_ = orderRideId();
    if (!listening_.empty()) {
        KLOrderHandler::standarHandler()->on(listening_, self<NSObject>(),
                                             SEL("setNeedsUpdate", &KLOrderInfoBaseController::setNeedsUpdate));
    }
    if (needsUpdate_) reloadOrderDetail();
}

void KLOrderInfoBaseController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    if (!listening_.empty()) KLOrderHandler::standarHandler()->unload(listening_, this);
    listening_.clear();
}
