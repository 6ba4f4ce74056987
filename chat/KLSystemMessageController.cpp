#include "chat/KLSystemMessageController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"

KELO_CLASS(KLSystemMessageController) {
}

namespace {

[[maybe_unused]] const bool kKLSystemMessageControllerStoryboardRegistered = [] {
    platform::registerStoryboard("SystemMessage").scene("KLSystemMessage", [] { return alloc<KLSystemMessageController>(); });
    return true;
}();

}  // namespace

void KLSystemMessageController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("系统消息");
}
