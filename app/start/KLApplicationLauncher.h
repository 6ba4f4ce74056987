#pragma once
// What the user sees first: the welcome pages when this version's welcome is due, otherwise
// the launch page unless the app was opened by a URL or a tapped push (a push goes to the
// push router at once). The page is pushed without animation over the root tabs.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class UIWindow;

inline constexpr const char* kWelcomeVersionKey = "WELCOME_VERSION";
inline constexpr const char* kWelcomeVersion = "4.4.0";

class KLApplicationLauncher : public NSObject {
public:
    static std::shared_ptr<KLApplicationLauncher> sharedLauncher();

    void launchWithOptionKeyWindow(const ValueDictionary& launchOptions, const std::shared_ptr<UIWindow>& keyWindow);
    // Whether the welcome pages are due (the stored welcome version is missing, unreadable or
    // numerically lower than this one); marks them shown.
    bool showWelcome();
};
