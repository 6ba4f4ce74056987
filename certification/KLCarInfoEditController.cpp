#include "certification/KLCarInfoEditController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"

KELO_CLASS(KLCarInfoEditController) {
}

namespace {

[[maybe_unused]] const bool kKLCarInfoEditControllerStoryboardRegistered = [] {
    platform::registerStoryboard("CarInfo").scene("carInfoEdit", [] { return alloc<KLCarInfoEditController>(); });
    return true;
}();

}  // namespace

void KLCarInfoEditController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("车辆信息");
}
