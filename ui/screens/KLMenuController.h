#pragma once
// A left side menu any screen can carry (see UIViewController+Menuable.h): the menu screen
// that slides in from the left over a dimmed background.

#include <memory>

#include "ui/screens/KLBaseController.h"

class KLMenuController : public KLBaseController {
public:
    // The screen that carries the menu. Held weakly: the screen holds the menu already.
    UIViewControllerRef hostController() const { return hostController_.lock(); }
    void setHostController(const UIViewControllerRef& host) { hostController_ = host; }

private:
    std::weak_ptr<UIViewController> hostController_;
};
using KLMenuControllerRef = std::shared_ptr<KLMenuController>;

// A screen that wants to hear that its menu finished sliding in.
class KLMenuHost {
public:
    virtual ~KLMenuHost() = default;
    virtual void menuDidShow() {}
};
