#pragma once
// The edit menu as the screen shows it: a dark rounded bubble of the menu's shown commands side
// by side, pointing at the menu's target rect from above (below when there is no room above),
// kept on the screen. The renderer draws it over the windows; the window and the driver choose
// its commands by where they are.

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"

namespace platform {

struct MenuBubbleLayout {
    CGRect bubble;                  // screen points
    CGPoint arrowTip;               // where it points
    bool pointsDown = true;         // the bubble is above the target
    std::vector<std::pair<std::string, CGRect>> commands;  // titles and their places
};

// nullopt while the menu is hidden.
std::optional<MenuBubbleLayout> menuBubbleLayout();
void drawMenuBubble(const CGContextRef& context);
// The title of the command at a screen point, if the menu shows one there.
std::optional<std::string> menuCommandAt(CGPoint screenPoint);

}  // namespace platform
