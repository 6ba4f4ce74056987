#pragma once
// What a screen shows of its own: the visible texts and images of the key window that reach
// below the top bars (the status bar and a navigation bar along the top of the screen),
// leaving out what bars show themselves (navigation bars, tab bars, toolbars) and what other
// windows show over the screen (toasts, the keyboard). A screen with neither shows nothing
// below its bars: a blank page, which a tool walking every screen reports as a fault.
//
// Images are image views holding an image, buttons showing an image or a background image,
// and what views without text draw (their layer's contents). A view turning without end (a
// spinner) is counted apart: it says content is on its way, and is none itself. Visibility is
// the driver's (UIDriver::isVisible). Main thread.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/graphics/CGGeometry.h"

class UIView;

namespace platform {

struct ScreenContent {
    // Where the content area begins (screen points from the top).
    CGFloat barsBottom = 0;
    // The texts below the bars, in screen order.
    std::vector<std::string> texts;
    std::size_t images = 0;
    std::size_t spinners = 0;

    bool isBlank() const { return texts.empty() && images == 0; }
};

ScreenContent screenContentBelowBars();

// Navigation bars, tab bars and toolbars: the frame around a screen, not its content.
bool isScreenBar(const UIView& view);

}  // namespace platform
