/*
 * Gives the app its default look and puts the URL router in front of the system's URL opening. The
 * look is set through appearance proxies by a hook registered during static initialization, so no
 * screen has to ask for it. Opening a URL is a separate path that shares no state with the look.
 */
#include "shell/app/KLApplication.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UISegmentedControl.h"
#include "shell/routing/KLURLHandler.h"

KELO_CLASS(KLApplication) {}

namespace {

// The constant exists for its initializer, which registers the hook; its value is not read here.
[[maybe_unused]] const bool kKLApplicationAppearanceHook =
    platform::registerBootHook("KLApplication.appearance", 0, [] { KLApplication::setAppearance(); });

}  // namespace

// The number ending a key is the control state it is set for: 0 normal, 2 disabled, 4 selected.
// Keep key and state argument in step when adding a setting.
void KLApplication::setAppearance() {
    const UIColorRef orange = UIColor::colorWithRed(1.0, 139.0 / 255.0, 15.0 / 255.0, 1.0);
    const UIColorRef grey02 = UIColor::colorWithRed(0.2, 0.2, 0.2, 1.0);
    UIAppearance<UINavigationBar>::appearance()
        .set("tintColor", &UINavigationBar::setTintColor, orange)
        .set("titleTextAttributes", &UINavigationBar::setTitleTextAttributes,
             ValueDictionary{{NSFontAttributeName, Value(UIFont::boldSystemFontOfSize(17))},
                             {NSForegroundColorAttributeName, Value(grey02)}});
    UIAppearance<UIBarButtonItem>::appearance().set(
        "titleTextAttributes.0", &UIBarButtonItem::setTitleTextAttributes,
        ValueDictionary{{NSFontAttributeName, Value(UIFont::systemFontOfSize(15))}}, UIControlStateNormal);
    // Shared by both states, so selecting a segment does not change its font.
    const ValueDictionary segmentFont{{NSFontAttributeName, Value(UIFont::boldSystemFontOfSize(14))}};
    UIAppearance<UISegmentedControl>::appearance()
        .set("titleTextAttributes.0", &UISegmentedControl::setTitleTextAttributes, segmentFont, UIControlStateNormal)
        .set("titleTextAttributes.4", &UISegmentedControl::setTitleTextAttributes, segmentFont, UIControlStateSelected);
    // Limited to buttons inside a navigation bar; buttons elsewhere keep their own colours.
    UIAppearance<UIButton>::appearanceWhenContainedIn<UINavigationBar>()
        .set("titleShadowColor.0", &UIButton::setTitleShadowColor, UIColor::clearColor(), UIControlStateNormal)
        .set("titleColor.0", &UIButton::setTitleColor, orange, UIControlStateNormal)
        .set("titleColor.2", &UIButton::setTitleColor, UIColor::colorWithRed(216.0 / 255.0, 216.0 / 255.0, 216.0 / 255.0, 1.0),
             UIControlStateDisabled);
    // Sets colours alone, leaving the tab titles' font untouched.
    UIAppearance<UITabBarItem>::appearance()
        .set("titleTextAttributes.0", &UITabBarItem::setTitleTextAttributes,
             ValueDictionary{{NSForegroundColorAttributeName, Value(UIColor::colorWithRed(0.4, 0.4, 0.4, 1.0))}},
             UIControlStateNormal)
        .set("titleTextAttributes.4", &UITabBarItem::setTitleTextAttributes,
             ValueDictionary{{NSForegroundColorAttributeName, Value(orange)}}, UIControlStateSelected);
}

bool KLApplication::openURL(const std::shared_ptr<NSURL>& url) {
    // The router's true becomes false here, so a caller cannot read false as proof that nothing
    // happened.
    if (KLURLHandler::sharedHandler()->handlerUrl(url)) return false;
    // The qualified call reaches the base class; an unqualified one would come back to this
    // override.
    return UIApplication::openURL(url);
}
