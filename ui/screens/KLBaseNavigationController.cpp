/*
 * Adds two things to the platform's navigation controller: a flag that can veto pushes, and a
 * message to a popped screen.
 */
#include "ui/screens/KLBaseNavigationController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLBaseNavigationController) {}

void KLBaseNavigationController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    setNavigationBarHidden(true);
}

void KLBaseNavigationController::pushViewController(const UIViewControllerRef& controller, bool animated) {
    if (pushDisabled_) return;
    UINavigationController::pushViewController(controller, animated);
}

UIViewControllerRef KLBaseNavigationController::popViewControllerAnimated(bool animated) {
    auto popped = UINavigationController::popViewControllerAnimated(animated);
    // The cast gives null both when nothing was popped and when the popped screen is no listener.
    if (auto listener = std::dynamic_pointer_cast<ZBNavigationPopListener>(popped)) listener->willPopViewControllerAnimated();
    return popped;
}
