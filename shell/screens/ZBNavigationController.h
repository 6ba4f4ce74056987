#pragma once
// The app's own navigation controller. For now the class operation that puts the standard
// back arrow (or the close cross) on any screen's navigation item.

#include <memory>

#include "platform/foundation/base/Selector.h"
#include "platform/uikit/controllers/UINavigationController.h"

class UIButton;

class ZBNavigationController : public UINavigationController {
public:
    enum LeftItemKind : int { LeftItemBack = 0, LeftItemClose = 1, LeftItemNone = 2 };

    // Puts a 44 x 44 button (the back arrow, or the close cross) on the target screen's left,
    // wired to the target and action, and returns it; kind 2 empties the left side and hides
    // the back button (returns nothing). Without a target nothing happens.
    static std::shared_ptr<UIButton> setNavigationBarLeftItem(int kind, const std::shared_ptr<UIViewController>& target,
                                                              const SEL& action);
};
using ZBNavigationControllerRef = std::shared_ptr<ZBNavigationController>;
