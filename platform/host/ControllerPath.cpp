/*
 * Answers two questions about the key window's controllers, starting afresh from the root on each
 * call. controllerPath() follows a single line down to the top controller, while
 * shownControllerClasses() walks whole trees. The second makes two passes, over controllers and
 * then over views, that share one list, so a class found by both appears once.
 */
#include "platform/host/ControllerPath.h"

#include <algorithm>

#include "platform/host/UIDriver.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/view/UIView.h"
#include "platform/uikit/view/UIWindow.h"

namespace platform {

ControllerPath controllerPath() {
    ControllerPath path;
    auto window = UIWindow::keyWindow();
    auto vc = window ? std::dynamic_pointer_cast<UIViewController>(window->rootViewController()) : nullptr;
    // Each step goes deeper; a controller cannot hold itself, but stop after a bound anyway.
    for (int depth = 0; vc && depth < 64; ++depth) {
        // Recorded before stepping down: if the next step yields null, the last controller that
        // exists stays on top.
        path.top = vc;
        // A presented controller comes first: a navigation controller that presents something is
        // passed without being recorded in navigation.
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

namespace {

void addShown(const std::shared_ptr<UIViewController>& controller, std::vector<std::string>& out, int depth) {
    if (!controller || depth > 64) return;
    auto view = controller->viewIfLoaded();
    if (view && view->window() && UIDriver::isVisible(*view) &&
        std::find(out.begin(), out.end(), controller->className()) == out.end())
        out.push_back(controller->className());
    // Children are visited even when this controller's own view is not showing or its class is
    // already listed.
    for (const auto& child : controller->childViewControllers()) addShown(child, out, depth + 1);
    addShown(controller->presentedViewController(), out, depth + 1);
}

// Controllers whose views were put on screen by hand (an overlay added to the window), as
// their views' owners.
void addOwners(const UIView& view, std::vector<std::string>& out, int depth) {
    // A hidden or fully transparent view ends the walk for its whole subtree.
    if (depth > 256 || view.isHidden() || view.alpha() <= 0) return;
    if (auto owner = std::dynamic_pointer_cast<UIViewController>(view.nextResponder());
        owner && UIDriver::isVisible(view) && std::find(out.begin(), out.end(), owner->className()) == out.end())
        out.push_back(owner->className());
    for (const auto& sub : view.subviews()) addOwners(*sub, out, depth + 1);
}

}  // namespace

std::vector<std::string> shownControllerClasses() {
    std::vector<std::string> out;
    if (auto window = UIWindow::keyWindow()) {
        addShown(std::dynamic_pointer_cast<UIViewController>(window->rootViewController()), out, 0);
        addOwners(*window, out, 0);
    }
    return out;
}

}  // namespace platform
