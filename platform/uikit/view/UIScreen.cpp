/*
 * Derives the screen's rectangles and scale from the platform settings at each call, keeping no
 * state of its own.
 */
#include "platform/uikit/view/UIScreen.h"

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"

std::shared_ptr<UIScreen> UIScreen::mainScreen() { return platform::Singleton<UIScreen>::shared(); }

CGRect UIScreen::bounds() const {
    const auto& s = platform::settings();
    return CGRectMake(0, 0, s.screenWidth, s.screenHeight);
}

CGFloat UIScreen::scale() const {
    const double scale = platform::settings().screenScale;
    // A zero or negative setting counts as 1, so nativeBounds() does not collapse or turn
    // negative.
    return scale > 0 ? scale : 1;
}

CGRect UIScreen::applicationFrame() const {
    const auto& s = platform::settings();
    return CGRectMake(0, s.statusBarHeight, s.screenWidth, s.screenHeight - s.statusBarHeight);
}

CGRect UIScreen::nativeBounds() const {
    const CGRect b = bounds();
    // 320 x 480 points at scale 2 give 640 x 960 pixels.
    return CGRectMake(0, 0, b.size.width * scale(), b.size.height * scale());
}
