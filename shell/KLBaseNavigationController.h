#pragma once
// The app's navigation controller. Pushing can be switched off for a moment (an overlay that
// slides in turns it off so that a second tap cannot push a screen under it); while off, a
// push is dropped.

#include "platform/uikit/controllers/UINavigationController.h"

class KLBaseNavigationController : public UINavigationController {
public:
    bool isPushDisabled() const { return pushDisabled_; }
    void setPushDisabled(bool disabled) { pushDisabled_ = disabled; }

    void pushViewController(const UIViewControllerRef& controller, bool animated) override;

private:
    bool pushDisabled_ = false;
};
using KLBaseNavigationControllerRef = std::shared_ptr<KLBaseNavigationController>;
