#pragma once
// The way from the key window's root controller to the controller on top: through presented
// controllers, the selected tabs of tab bar controllers and the tops of navigation stacks.

#include <memory>
#include <string>
#include <vector>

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

// The classes of the controllers whose views show now in the key window, each once: from the
// root, the children in their hosts, what each presents, then the owners of views put on the
// window by hand (overlays).
std::vector<std::string> shownControllerClasses();

}  // namespace platform
