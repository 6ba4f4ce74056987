#include "platform/host/ControllerPath.h"

#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/view/UIWindow.h"

namespace platform {

ControllerPath controllerPath() {
    ControllerPath path;
    auto window = UIWindow::keyWindow();
    auto vc = window ? std::dynamic_pointer_cast<UIViewController>(window->rootViewController()) : nullptr;
    // Each step goes deeper; a controller cannot hold itself, but stop after a bound anyway.
    for (int depth = 0; vc && depth < 64; ++depth) {
        path.top = vc;
        if (auto shown = vc->presentedViewController()) {
            path.presented = shown;
            vc = shown;
        } else if (auto nav = std::dynamic_pointer_cast<UINavigationController>(vc)) {
            path.navigation = nav;
            vc = nav->topViewController();
        } else if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(vc)) {
            vc = tabs->selectedViewController();
        } else {
            break;
        }
    }
    return path;
}

}  // namespace platform
