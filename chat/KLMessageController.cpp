#include "chat/KLMessageController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UITabBarItem.h"

KELO_CLASS(KLMessageController) {}

namespace {

[[maybe_unused]] const bool kMessageTabStoryboardRegistered = [] {
    platform::registerStoryboard("SystemMessage")
        .scene("KLMessage", [] {
            auto screen = alloc<KLMessageController>();
            screen->setTitle("消息");
            screen->tabBarItem()->setTitle("消息");
            return screen;
        })
        .initialScene("KLMessage");
    return true;
}();

}  // namespace

void KLMessageController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("消息");
}
