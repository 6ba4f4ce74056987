#pragma once
// The navigation controller of flows presented on their own (booking and route forms,
// profile editing, invitations) and of the window's root. Its screens draw their own bars, so
// it hides the platform's. Pushing can be switched off for a moment (an overlay that slides in
// turns it off so that a second tap cannot push a screen under it); while off, a push is
// dropped without a trace. A popped screen that listens for its pop (ZBNavigationPopListener)
// hears of it after the pop, as in ZBNavigationController.

#include "platform/uikit/controllers/UINavigationController.h"

class KLBaseNavigationController : public UINavigationController {
public:
    bool pushDisabled() const { return pushDisabled_; }
    bool isPushDisabled() const { return pushDisabled_; }
    void setPushDisabled(bool disabled) { pushDisabled_ = disabled; }

    void viewDidLoad() override;
    void pushViewController(const UIViewControllerRef& controller, bool animated) override;
    UIViewControllerRef popViewControllerAnimated(bool animated) override;

private:
    bool pushDisabled_ = false;
};
using KLBaseNavigationControllerRef = std::shared_ptr<KLBaseNavigationController>;
