#pragma once
// The status bar the screen shows over the app's windows: the carrier and signal on the left,
// the time of the clock in the middle, the battery on the right, in dark or light content,
// over a green band with "轻触以返回通话" when the in-call bar (40 points) is on. Its look comes
// from whoever owns it (the application object); until then it is shown, dark.

#include <functional>

#include "platform/graphics/CGContext.h"

namespace platform {

struct StatusBarLook {
    bool hidden = false;
    bool lightContent = false;
};

// nullptr puts back the default look.
void setStatusBarLookProvider(std::function<StatusBarLook()> provider);
StatusBarLook statusBarLook();

// Draws the status bar across the top of the screen (context in screen points, y down).
void drawStatusBar(const CGContextRef& context, const CGRect& screen);

// Seconds until the time shown changes (the window redraws then).
double secondsUntilStatusBarChanges();

}  // namespace platform
