#pragma once
// The white bar that forms put above the keyboard.

#include <memory>

class UINavigationBar;

namespace UINavigationBar_InputAccessory {

// A white bar as wide as the key window and 45 points high, with a soft shadow above it and
// one empty navigation item for the caller's buttons: the accessory above a form's keyboard.
std::shared_ptr<UINavigationBar> accessoryBar();

}  // namespace UINavigationBar_InputAccessory
