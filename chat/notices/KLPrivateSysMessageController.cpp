#include "chat/KLPrivateSysMessageController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"

KELO_CLASS(KLPrivateSysMessageController) {
}

namespace {

[[maybe_unused]] const bool kKLPrivateSysMessageControllerStoryboardRegistered = [] {
    platform::registerStoryboard("SystemMessage").scene("KLPrivateSysMessag", [] { return alloc<KLPrivateSysMessageController>(); });
    return true;
}();

}  // namespace

void KLPrivateSysMessageController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("通知");
}
