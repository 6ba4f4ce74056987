#include "chat/SPrivateChatViewController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"

KELO_CLASS(SPrivateChatViewController) {
    cls.property("otherCid", &Self::otherCid, &Self::setOtherCid);
}

namespace {

[[maybe_unused]] const bool kSPrivateChatViewControllerStoryboardRegistered = [] {
    platform::registerStoryboard("CoreBusiness").scene("SPrivateChatViewController", [] { return alloc<SPrivateChatViewController>(); });
    return true;
}();

}  // namespace

void SPrivateChatViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("聊天");
}
