/*
 * Builds the account screens' scene graph in code and presents its login flow over the key
 * window's root. Registration fills the board kept under kStoryboardName with scene factories,
 * relationships and modal segues. Both presenting functions reach that board by name through
 * instantiateLoginFlow(), so registration has to come first, which the boot hook sees to. They
 * look up the key window at the moment of the call and present nothing when it has no usable root.
 */
#include "shell/session/KLAccountFlow.h"

#include "core/session/KLAuth.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/session/KLChangePhoneNumController.h"
#include "shell/session/KLCheckCodeController.h"
#include "shell/session/KLCreateAccountController.h"
#include "shell/session/KLForgotPswController.h"
#include "shell/session/KLResetPswController.h"
#include "shell/session/KLValidateLoginController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

// The constant exists for its initializer, which hands the hook over during static initialization;
// nothing here reads the value, hence maybe_unused.
[[maybe_unused]] const bool kAccountStoryboardHooked =
    platform::registerBootHook("Account.storyboard", 0, [] { KLAccountFlow::registerStoryboard(); });

// Null both without a key window and when its root is some other kind of controller, since the
// cast then fails.
std::shared_ptr<UINavigationController> accountRootNavigation() {
    auto window = UIWindow::keyWindow();
    return window ? std::dynamic_pointer_cast<UINavigationController>(window->rootViewController()) : nullptr;
}

}  // namespace

void KLAccountFlow::registerStoryboard() {
    const char* scenes[] = {"login",    KLCheckCodeController::kSceneIdentifier, "createAccount", KLForgotPswController::kSceneIdentifier,
                            "ResetPsw", KLChangePhoneNumController::kSceneIdentifier};
    auto& board = platform::registerStoryboard(kStoryboardName);
    board.scene("navigation", [] { return alloc<KLBaseNavigationController>(); })
        .scene("login", [] { return alloc<KLValidateLoginController>(); })
        .scene(KLCheckCodeController::kSceneIdentifier, [] { return alloc<KLCheckCodeController>(); })
        .scene("createAccount", [] { return alloc<KLCreateAccountController>(); })
        .scene(KLForgotPswController::kSceneIdentifier, [] { return alloc<KLForgotPswController>(); })
        .scene("ResetPsw", [] { return alloc<KLResetPswController>(); })
        .scene(KLChangePhoneNumController::kSceneIdentifier, [] { return alloc<KLChangePhoneNumController>(); })
        .scene("changePhoneNumNavigation", [] { return alloc<KLBaseNavigationController>(); })
        .relationship("navigation", {"login"})
        .relationship("changePhoneNumNavigation", {KLChangePhoneNumController::kSceneIdentifier})
        .initialScene("navigation");
    // Both segues lead to a navigation container instead of the inner screen, so what they present
    // has a stack of its own: "login" from "createAccount" shows "navigation", whose root is the
    // login scene.
    for (const char* scene : scenes) {
        board.segue(scene, "ChangePhoneNum", platform::SegueKind::Modal, "changePhoneNumNavigation");
        board.segue(scene, "login", platform::SegueKind::Modal, "navigation");
    }
}

UIViewControllerRef KLAccountFlow::instantiateLoginFlow() {
    auto board = UIStoryboard::storyboardWithName(kStoryboardName, nullptr);
    return board ? board->instantiateInitialViewController() : nullptr;
}

bool KLAccountFlow::openLoginRoute() {
    auto navigation = accountRootNavigation();
    if (!navigation) return false;
    navigation->popToRootViewControllerAnimated(true);
    // Not animated, so the old modal is out of the way before the login flow is presented on the
    // same controller.
    if (navigation->presentedViewController()) navigation->dismissViewControllerAnimated(false);
    if (KLAuth::isLoggedIn()) return true;
    if (auto flow = instantiateLoginFlow()) navigation->presentViewController(flow, true);
    return true;
}

void KLAccountFlow::presentLoginFlowOnRoot() {
    auto window = UIWindow::keyWindow();
    auto root = std::dynamic_pointer_cast<UIViewController>(window ? window->rootViewController() : nullptr);
    // A navigation root hands over to its top screen, and an empty stack gives null, which ends
    // the call. Unlike openLoginRoute(), this neither pops, dismisses nor checks the session.
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(root)) root = navigation->topViewController();
    if (!root) return;
    if (auto flow = instantiateLoginFlow()) root->presentViewController(flow, true);
}
