#include "certification/KLCarInfoEditController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"

KELO_CLASS(KLCarInfoEditController) {
    cls.property("next", &Self::next, &Self::setNext);
}
KELO_CLASS(KLCarInfoController) {}
KELO_CLASS(KLCarInfoCertifyController) {}

namespace {

[[maybe_unused]] const bool kKLCarInfoEditControllerStoryboardRegistered = [] {
    platform::registerStoryboard("CarInfo")
        .scene("carInfoEdit", [] { return alloc<KLCarInfoEditController>(); })
        .scene("carInfo", [] { return alloc<KLCarInfoController>(); })
        .initialScene("carInfo");
    platform::registerStoryboard("KLPersonalHomePage").scene("CarInfoCertify", [] { return alloc<KLCarInfoCertifyController>(); });
    return true;
}();

}  // namespace

void KLCarInfoEditController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("车辆信息");
}

void KLCarInfoController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("车辆信息");
}

void KLCarInfoCertifyController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("车主认证");
}
