#pragma once
// The application's delegate: the launch sequence, the push tags and alias kept in step with
// the session, device tokens, pushes and local notifications, URLs opened from other apps,
// home-screen shortcuts, and the app going to the background, the foreground and becoming
// active. Main thread only. The main storyboard is built here: the key window's root is the
// app's navigation controller (its bar hidden) whose first screen is the root tabs.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/services/outside/WXApi.h"
#include "platform/uikit/app/UIApplication.h"
#include "shell/app/KLAppNotifications.h"

class KLBaseNavigationController;
class NSNotification;


class AppDelegate : public UIResponder, public UIApplicationDelegate, public WXApiDelegate {
public:
    ~AppDelegate() override;

    std::shared_ptr<UIWindow> window() const override { return window_; }
    void setWindow(const std::shared_ptr<UIWindow>& window) override { window_ = window; }

    std::optional<bool> applicationDidFinishLaunchingWithOptions(const UIApplicationRef& application,
                                                                 const ValueDictionary& launchOptions) override;
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const UIApplicationRef& application,
                                                                    const NSData& deviceToken) override;
    void applicationDidFailToRegisterForRemoteNotificationsWithError(const UIApplicationRef&,
                                                                    const std::shared_ptr<NSError>&) override {}
    void applicationDidReceiveRemoteNotification(const UIApplicationRef& application, const ValueDictionary& userInfo) override;
    void applicationDidReceiveLocalNotification(const UIApplicationRef& application,
                                                const UILocalNotificationRef& notification) override;
    std::optional<bool> applicationOpenURLOptions(const UIApplicationRef& application, const std::shared_ptr<NSURL>& url,
                                                  const ValueDictionary& options) override;
    std::optional<bool> applicationOpenURLSourceApplicationAnnotation(const UIApplicationRef& application,
                                                                     const std::shared_ptr<NSURL>& url,
                                                                     const std::string& sourceApplication,
                                                                     const Value& annotation) override;
    void applicationPerformActionForShortcutItemCompletionHandler(const UIApplicationRef& application,
                                                                  const UIApplicationShortcutItemRef& item,
                                                                  std::function<void(bool)> completion) override;
    void applicationWillResignActive(const UIApplicationRef& application) override;
    void applicationWillTerminate(const UIApplicationRef& application) override;
    void applicationDidEnterBackground(const UIApplicationRef& application) override;
    void applicationWillEnterForeground(const UIApplicationRef& application) override;
    void applicationDidBecomeActive(const UIApplicationRef& application) override;
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;

    // "AUTH_STATE_CHANGED" and the push service's login: the tag and alias of the session.
    void syncPushTagsAndAlias();
    void tagsAliasCallback(int code, const std::optional<std::set<std::string>>& tags,
                           const std::optional<std::string>& alias);
    void registerObserver();
    // The background reminder's text, or nullopt when none is due: a passenger order waits
    // for a driver, or the driver has published routes.
    static std::optional<std::string> localPushText(bool hasWaitingOrder, bool hasDriverRoutes);
    void checkLocalPush();

    // The alias of a cid in an environment: dashes removed, "A" first outside online and
    // preonline.
    static std::string aliasForCid(const std::string& cid, const std::string& environment);
    // The device token's text: its description without "<", ">" and spaces.
    static std::string deviceTokenText(const NSData& token);
    // The form of "/System/updateDeviceInfo" (missing values left out).
    static ValueDictionary deviceInfoForm();

    // The app's navigation controller as the launch makes it, with the root tabs first.
    static std::shared_ptr<KLBaseNavigationController> makeRootNavigationController();
    // The key window's navigation controller (nullptr before launch).
    std::shared_ptr<KLBaseNavigationController> rootNavigationController() const;

private:
    bool openURLFromOutside(const std::shared_ptr<NSURL>& url, bool& sdkTook);
    void pushLoggedIn();
    void customMessageReceived(const std::shared_ptr<NSNotification>& note);

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<NSObject> authObserver_;
    std::shared_ptr<NSObject> sessionObserver_;  // a login starts the chat's store
    std::vector<std::shared_ptr<NSObject>> pushObservers_;
};
