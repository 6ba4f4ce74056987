#pragma once
// Reading push payloads: the texts of their values and the "e" key of tapped notifications,
// and the landing road every push handler shares (the app's navigation back to its first
// screen with nothing presented, then the landing screen pushed).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/values/Value.h"

class UIViewController;
class UINavigationController;

namespace KLPushPayload {

// The value's text as "%@" writes it when it is present and not empty (a number gives its
// digits); nullopt otherwise.
std::optional<std::string> text(const Value& value);
// The text split at ";", empty elements kept; a number is read as its text; anything else
// (absent, a dictionary...) gives nothing.
std::vector<std::string> splitE(const Value& e);
// The type's integer value as the handlers read it (leading digits; 0 when none).
int typeValue(const std::string& type);

// The key window's root navigation controller, or nullptr.
std::shared_ptr<UINavigationController> rootNavigation();
// Pops the root navigation to its first screen and dismisses what it presents (both without
// animation); false when there is no root navigation.
bool clearNavigation();
// clearNavigation, then pushes the screen with animation.
void land(const std::shared_ptr<UIViewController>& screen);

}  // namespace KLPushPayload
