#pragma once
// The application's delegate. At launch it sets up console logging, makes the key window whose
// root is the app's navigation controller (its first screen stands for the root tabs until they
// are built), makes "back to the first screen" pop that controller, and registers for pushes
// (alert, badge and sound) on a device only: the simulator has no push service, so it neither
// registers nor keeps a device token.

#include <memory>
#include <optional>

#include "platform/foundation/base/NSObject.h"
#include "platform/uikit/app/UIApplication.h"

class KLBaseNavigationController;

class AppDelegate : public NSObject, public UIApplicationDelegate {
public:
    std::shared_ptr<UIWindow> window() const override { return window_; }
    void setWindow(const std::shared_ptr<UIWindow>& window) override { window_ = window; }

    std::optional<bool> applicationDidFinishLaunchingWithOptions(const UIApplicationRef& application,
                                                                 const ValueDictionary& launchOptions) override;
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const UIApplicationRef& application,
                                                                    const NSData& deviceToken) override;
    // URLs from other apps go through the app's router.
    std::optional<bool> applicationOpenURLOptions(const UIApplicationRef& application, const std::shared_ptr<NSURL>& url,
                                                  const ValueDictionary& options) override;

    // The app's navigation controller as the launch makes it, with its first screen.
    static std::shared_ptr<KLBaseNavigationController> makeRootNavigationController();
    // The key window's navigation controller (nullptr before launch).
    std::shared_ptr<KLBaseNavigationController> rootNavigationController() const;

private:
    std::shared_ptr<UIWindow> window_;
};
