#pragma once
// The "Account" storyboard (built in code): its initial controller is a navigation controller
// around the login screen; the scenes "checkCode", "createAccount", "forgotPsw", "ResetPsw"
// and the phone-number change (presented in a navigation controller of its own by the segue
// "ChangePhoneNum" from any account scene), and the segue
// "login" back to the login flow. And the login route: what opening "kelorusomi://login" does.

#include <memory>

#include "platform/uikit/controllers/UIViewController.h"

class KLAccountFlow {
public:
    static constexpr const char* kStoryboardName = "Account";

    // Registers the storyboard (also done at start-up; again is harmless).
    static void registerStoryboard();

    // The login flow (the storyboard's initial controller), or nullptr when it cannot be made.
    static UIViewControllerRef instantiateLoginFlow();

    // The route "login": the key window's root navigation controller pops to its first screen
    // (animated) and dismisses what it presents (at once); then, while nobody is logged in,
    // it presents the login flow (animated). Logged in, the route only returns to the first
    // screen. False when there is no root navigation controller.
    static bool openLoginRoute();

    // Presents the login flow on the top screen of the key window's root (after a session
    // ended on purpose: the phone-number change).
    static void presentLoginFlowOnRoot();
};
