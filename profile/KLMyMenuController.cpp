#include "profile/KLMyMenuController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"

KELO_CLASS(KLMyMenuController) {
}

namespace {

[[maybe_unused]] const bool kKLMyMenuControllerStoryboardRegistered = [] {
    platform::registerStoryboard("MyMenu").scene("KLMyMenuController", [] { return alloc<KLMyMenuController>(); }).initialScene("KLMyMenuController");
    return true;
}();

}  // namespace

void KLMyMenuController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("我的");
}
