/*
 * Passes a push on to the stock navigation controller unless pushing is off; a dropped push is
 * only logged and is not made up for later.
 */
#include "shell/KLBaseNavigationController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/logging/Log.h"

KELO_CLASS(KLBaseNavigationController) {}

void KLBaseNavigationController::pushViewController(const UIViewControllerRef& controller, bool animated) {
    if (pushDisabled_) {
        platform::log::info("{}: push dropped while pushing is off", className());
        return;
    }
    UINavigationController::pushViewController(controller, animated);
}
