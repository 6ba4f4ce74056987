/*
 * Navigation container that hides its own bar as soon as its view has loaded and silently drops
 * every push while pushDisabled_ is set.
 */
#include "shell/screens/KLBaseNavigationController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLBaseNavigationController) {}

void KLBaseNavigationController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    setNavigationBarHidden(true);
}

void KLBaseNavigationController::pushViewController(const UIViewControllerRef& controller, bool animated) {
    if (pushDisabled_) return;
    UINavigationController::pushViewController(controller, animated);
}
