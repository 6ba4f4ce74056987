/*
 * Chooses the first page after launch and pushes it onto the key window's navigation controller. A
 * welcome that is due comes first, then a push from the launch options; a plain start gets the
 * launch image. The welcome's version is kept in the user defaults, so it shows once per version.
 */
#include "app/start/KLApplicationLauncher.h"

#include "app/start/AppScreens.h"

#include "core/session/KLUser.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/app/KLJSPatch.h"
#include "app/push/KLNotificationManager.h"

std::shared_ptr<KLApplicationLauncher> KLApplicationLauncher::sharedLauncher() {
    return platform::Singleton<KLApplicationLauncher>::shared();
}

namespace {

// A version text: digits in dot-separated groups ("4.3.10").
bool launcherIsVersionText(const std::string& text) {
    // Refusing a dot at the end also keeps the text[i + 1] below inside the text.
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' ? text[i + 1] == '.' : (c < '0' || c > '9')) return false;
    }
    return true;
}

}  // namespace

// Asking also records: a true answer stores the version at once, so a second call returns false.
// The numeric comparison ranks "4.10" above "4.9".
bool KLApplicationLauncher::showWelcome() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    const Value stored = defaults->objectForKey(kWelcomeVersionKey);
    // Anything but a version text counts as a welcome never shown.
    if (stored.string() && launcherIsVersionText(*stored.string()) &&
        NSString::compare(*stored.string(), kWelcomeVersion, NSNumericSearch) != NSOrderedAscending) {
        return false;
    }
    defaults->setObject(Value(kWelcomeVersion), kWelcomeVersionKey);
    defaults->synchronize();
    return true;
}

void KLApplicationLauncher::launchWithOptionKeyWindow(const ValueDictionary& launchOptions,
                                                      const std::shared_ptr<UIWindow>& keyWindow) {
    // These two run even without a window.
    KLUser::currentUser()->sync();
    KLJSPatch::shareInstance()->appLaunch();
    if (!keyWindow) return;
    auto root = std::dynamic_pointer_cast<UINavigationController>(keyWindow->rootViewController());
    keyWindow->makeKeyWindow();
    if (!root) return;

    auto pushInitial = [&root](const KLSceneName& scene) {
        if (auto page = AppScreens::scene(scene)) root->pushViewController(page, false);
    };
    // Ends the launch choice, so a URL or push in the options opens nothing from here.
    if (showWelcome()) {
        pushInitial(KLScreenNames::kWelcome);
        return;
    }
    const Value* url = launchOptions.find(UIApplicationLaunchOptionsURLKey);
    const Value* push = launchOptions.find(UIApplicationLaunchOptionsRemoteNotificationKey);
    // A launch by URL alone pushes no page, as the system hands the URL to the delegate
    // separately.
    if (!url && !push) {
        pushInitial(KLScreenNames::kLaunchImage);
    } else if (push && push->dictionary()) {
        KLNotificationManager::defaultManager()->opneRemote(*push->dictionary());
    }
}
