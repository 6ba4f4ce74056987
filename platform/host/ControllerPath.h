#pragma once
// The way from the key window's root controller to the controller on top: through presented
// controllers, the selected tabs of tab bar controllers and the tops of navigation stacks.

#include <memory>

class UIViewController;
class UINavigationController;

namespace platform {

struct ControllerPath {
    std::shared_ptr<UIViewController> top;
    // The last navigation controller on the way, and the last presented controller.
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIViewController> presented;
};

ControllerPath controllerPath();

}  // namespace platform
