#pragma once
// The application object: its delegate, windows and state, URLs opened, the icon badge,
// home-screen shortcut items, local notifications, the status bar and the network activity
// indicator; and the start of a run (UIApplicationMain).
//
// Start (UIApplicationMain): the boot hooks run (platform::launchApplication does the rest
// without them and without the run loop, for tests whose fixture ran them); the application (an instance of the principal class, registered by name, else a
// UIApplication) and the delegate (by class name) are made; the main storyboard (Info.plist
// "UIMainStoryboardFile", when registered) gives the window and its root controller and is
// handed to the delegate (setWindow); application:didFinishLaunchingWithOptions: runs with the
// launch options (then UIApplicationDidFinishLaunchingNotification); the window is made key
// and visible; a URL or shortcut of the launch options is handed to the delegate as it would
// arrive while running (unless didFinishLaunching answered NO); the state becomes active with
// applicationDidBecomeActive: and its notification; then the main run loop runs (the host
// drives it).
//
// Lifecycle (the host and tests drive it): resignActive (WillResignActive), enterBackground
// (WillResignActive when active, then DidEnterBackground, which writes the user defaults and
// checkpoints the open stores' write-ahead logs), enterForeground (WillEnterForeground, then
// DidBecomeActive), terminate (WillTerminate, also writing the user defaults and checkpointing
// the stores). Each calls the delegate's method first, then posts the matching notification.
//
// openURL (overridable, as the app's own application class does): the URL goes to the
// system, which records it (platform::systemOpenedURLs); the answer is canOpenURL's. The
// system opens "http", "https", "tel", "telprompt", "sms", "mailto", "itms-apps",
// "app-settings" and the app's own schemes (Info.plist CFBundleURLTypes); tests script other
// schemes with platform::setCanOpenURLScheme. A URL of the app's own scheme comes back to the app
// on the next turn, as one from another app would (openURLFromApplication, with the app's own
// bundle identifier as the source).
//
// URLs from other apps (openURLFromApplication): the delegate's application:openURL:options:
// when it answers, else application:openURL:sourceApplication:annotation:, else
// application:handleOpenURL:; NO when none answers.
//
// Local notifications: presentLocalNotificationNow and due scheduled ones (fireDate on the
// clock; nil fires now) reach application:didReceiveLocalNotification: on the next turn while
// the application is active; otherwise they are shown by the system (deliveredLocalNotifications).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/app/UIStatusBar.h"
#include "platform/uikit/events/UIResponder.h"

class NSURL;
class UIWindow;
class UIApplication;
using UIApplicationRef = std::shared_ptr<UIApplication>;

enum UIApplicationState {
    UIApplicationStateActive,
    UIApplicationStateInactive,
    UIApplicationStateBackground,
};

using UIUserNotificationType = unsigned;
inline constexpr UIUserNotificationType UIUserNotificationTypeNone = 0;
inline constexpr UIUserNotificationType UIUserNotificationTypeBadge = 1u << 0;
inline constexpr UIUserNotificationType UIUserNotificationTypeSound = 1u << 1;
inline constexpr UIUserNotificationType UIUserNotificationTypeAlert = 1u << 2;

// What a background fetch (a remote notification's fetch handler) found.
enum UIBackgroundFetchResult : long {
    UIBackgroundFetchResultNewData = 0,
    UIBackgroundFetchResultNoData = 1,
    UIBackgroundFetchResultFailed = 2,
};

inline constexpr const char* UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";

inline constexpr const char* UIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
inline constexpr const char* UIApplicationLaunchOptionsSourceApplicationKey =
    "UIApplicationLaunchOptionsSourceApplicationKey";
inline constexpr const char* UIApplicationLaunchOptionsRemoteNotificationKey =
    "UIApplicationLaunchOptionsRemoteNotificationKey";
inline constexpr const char* UIApplicationLaunchOptionsLocalNotificationKey =
    "UIApplicationLaunchOptionsLocalNotificationKey";
inline constexpr const char* UIApplicationLaunchOptionsShortcutItemKey = "UIApplicationLaunchOptionsShortcutItemKey";
inline constexpr const char* UIApplicationOpenURLOptionsSourceApplicationKey =
    "UIApplicationOpenURLOptionsSourceApplicationKey";
inline constexpr const char* UIApplicationOpenURLOptionsAnnotationKey = "UIApplicationOpenURLOptionsAnnotationKey";
inline constexpr const char* UIApplicationOpenSettingsURLString = "app-settings:";

class UIUserNotificationSettings : public NSObject {
public:
    static std::shared_ptr<UIUserNotificationSettings> settingsForTypes(UIUserNotificationType types,
                                                                       const ValueArray& categories = {});
    UIUserNotificationType types() const { return types_; }
    const ValueArray& categories() const { return categories_; }

private:
    UIUserNotificationType types_ = UIUserNotificationTypeNone;
    ValueArray categories_;
};

class UILocalNotification : public NSObject {
public:
    const std::string& alertBody() const { return alertBody_; }
    void setAlertBody(const std::string& v) { alertBody_ = v; }
    const std::string& alertAction() const { return alertAction_; }
    void setAlertAction(const std::string& v) { alertAction_ = v; }
    const ValueDictionary& userInfo() const { return userInfo_; }
    void setUserInfo(const ValueDictionary& v) { userInfo_ = v; }
    // nil: at once.
    const std::optional<NSDate>& fireDate() const { return fireDate_; }
    void setFireDate(std::optional<NSDate> v) { fireDate_ = v; }
    const std::string& soundName() const { return soundName_; }
    void setSoundName(const std::string& v) { soundName_ = v; }
    long applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(long v) { badge_ = v; }

private:
    std::string alertBody_;
    std::string alertAction_;
    ValueDictionary userInfo_;
    std::optional<NSDate> fireDate_;
    std::string soundName_;
    long badge_ = 0;
};
using UILocalNotificationRef = std::shared_ptr<UILocalNotification>;

inline constexpr const char* UILocalNotificationDefaultSoundName = "UILocalNotificationDefaultSoundName";

class UIApplicationShortcutIcon : public NSObject {
public:
    static std::shared_ptr<UIApplicationShortcutIcon> iconWithTemplateImageName(const std::string& name);
    // A system icon (its number).
    static std::shared_ptr<UIApplicationShortcutIcon> iconWithType(long type);
    const std::string& templateImageName() const { return templateImageName_; }
    long type() const { return type_; }

private:
    std::string templateImageName_;
    long type_ = -1;
};

class UIApplicationShortcutItem : public NSObject {
public:
    void initWithType(const std::string& type, const std::string& localizedTitle,
                      const std::string& localizedSubtitle = {},
                      const std::shared_ptr<UIApplicationShortcutIcon>& icon = nullptr,
                      const ValueDictionary& userInfo = {});
    const std::string& type() const { return type_; }
    const std::string& localizedTitle() const { return localizedTitle_; }
    const std::string& localizedSubtitle() const { return localizedSubtitle_; }
    const std::shared_ptr<UIApplicationShortcutIcon>& icon() const { return icon_; }
    const ValueDictionary& userInfo() const { return userInfo_; }

protected:
    std::string type_;
    std::string localizedTitle_;
    std::string localizedSubtitle_;
    std::shared_ptr<UIApplicationShortcutIcon> icon_;
    ValueDictionary userInfo_;
};
using UIApplicationShortcutItemRef = std::shared_ptr<UIApplicationShortcutItem>;

class UIMutableApplicationShortcutItem : public UIApplicationShortcutItem {
public:
    void setType(const std::string& v) { type_ = v; }
    void setLocalizedTitle(const std::string& v) { localizedTitle_ = v; }
    void setLocalizedSubtitle(const std::string& v) { localizedSubtitle_ = v; }
    void setIcon(const std::shared_ptr<UIApplicationShortcutIcon>& v) { icon_ = v; }
    void setUserInfo(const ValueDictionary& v) { userInfo_ = v; }
};

// Every method is optional: a method returning a value returns nullopt while not implemented.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;

    // The delegate's window (the main storyboard's window is handed over here).
    virtual std::shared_ptr<UIWindow> window() const { return nullptr; }
    virtual void setWindow(const std::shared_ptr<UIWindow>& window) { (void)window; }

    virtual std::optional<bool> applicationDidFinishLaunchingWithOptions(const UIApplicationRef&,
                                                                         const ValueDictionary& launchOptions) {
        (void)launchOptions;
        return std::nullopt;
    }
    virtual void applicationDidBecomeActive(const UIApplicationRef&) {}
    virtual void applicationWillResignActive(const UIApplicationRef&) {}
    virtual void applicationDidEnterBackground(const UIApplicationRef&) {}
    virtual void applicationWillEnterForeground(const UIApplicationRef&) {}
    virtual void applicationWillTerminate(const UIApplicationRef&) {}
    virtual void applicationDidReceiveMemoryWarning(const UIApplicationRef&) {}

    virtual std::optional<bool> applicationOpenURLOptions(const UIApplicationRef&, const std::shared_ptr<NSURL>& url,
                                                          const ValueDictionary& options) {
        (void)url, (void)options;
        return std::nullopt;
    }
    virtual std::optional<bool> applicationOpenURLSourceApplicationAnnotation(const UIApplicationRef&,
                                                                             const std::shared_ptr<NSURL>& url,
                                                                             const std::string& sourceApplication,
                                                                             const Value& annotation) {
        (void)url, (void)sourceApplication, (void)annotation;
        return std::nullopt;
    }
    virtual std::optional<bool> applicationHandleOpenURL(const UIApplicationRef&, const std::shared_ptr<NSURL>& url) {
        (void)url;
        return std::nullopt;
    }
    virtual void applicationPerformActionForShortcutItemCompletionHandler(
        const UIApplicationRef&, const UIApplicationShortcutItemRef& item, std::function<void(bool succeeded)> done) {
        (void)item;
        if (done) done(false);
    }
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const UIApplicationRef&,
                                                                            const NSData& deviceToken) {
        (void)deviceToken;
    }
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(const UIApplicationRef&,
                                                                            const std::shared_ptr<NSError>& error) {
        (void)error;
    }
    virtual void applicationDidReceiveRemoteNotification(const UIApplicationRef&, const ValueDictionary& userInfo) {
        (void)userInfo;
    }
    // By default the plain form, then the handler with "no data".
    virtual void applicationDidReceiveRemoteNotificationFetchCompletionHandler(
        const UIApplicationRef& application, const ValueDictionary& userInfo, std::function<void(long result)> done) {
        applicationDidReceiveRemoteNotification(application, userInfo);
        if (done) done(UIBackgroundFetchResultNoData);
    }
    virtual void applicationDidReceiveLocalNotification(const UIApplicationRef&,
                                                        const UILocalNotificationRef& notification) {
        (void)notification;
    }
    virtual void applicationDidRegisterUserNotificationSettings(
        const UIApplicationRef&, const std::shared_ptr<UIUserNotificationSettings>& settings) {
        (void)settings;
    }
};
using UIApplicationDelegateRef = std::shared_ptr<UIApplicationDelegate>;

class UIApplication : public UIResponder {
public:
    UIApplication();
    ~UIApplication() override;

    // The application of the run (made on first use as a plain UIApplication when no start
    // made one).
    static UIApplicationRef sharedApplication();

    UIApplicationDelegateRef delegate() const { return delegate_; }
    void setDelegate(const UIApplicationDelegateRef& delegate) { delegate_ = delegate; }

    std::shared_ptr<UIWindow> keyWindow() const;
    // The app's windows in the order they were made (the keyboard's and the status bar's are
    // the system's and not listed).
    std::vector<std::shared_ptr<UIWindow>> windows() const;
    UIApplicationState applicationState() const { return state_; }

    // ---- URLs ----
    virtual bool openURL(const std::shared_ptr<NSURL>& url);
    bool canOpenURL(const std::shared_ptr<NSURL>& url) const;

    // ---- Badge, shortcuts, notifications ----
    long applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(long number) { badge_ = number; }
    const std::vector<UIApplicationShortcutItemRef>& shortcutItems() const { return shortcutItems_; }
    void setShortcutItems(const std::vector<UIApplicationShortcutItemRef>& items) { shortcutItems_ = items; }
    void scheduleLocalNotification(const UILocalNotificationRef& notification);
    void presentLocalNotificationNow(const UILocalNotificationRef& notification);
    void cancelLocalNotification(const UILocalNotificationRef& notification);
    void cancelAllLocalNotifications();
    std::vector<UILocalNotificationRef> scheduledLocalNotifications() const;
    // Shown by the system while the application was not active (tests read them), oldest first.
    const std::vector<UILocalNotificationRef>& deliveredLocalNotifications() const { return delivered_; }
    // The settings are granted as asked; the delegate hears of them on the next turn.
    void registerUserNotificationSettings(const std::shared_ptr<UIUserNotificationSettings>& settings);
    std::shared_ptr<UIUserNotificationSettings> currentUserNotificationSettings() const { return notificationSettings_; }
    // The delegate gets the device token (or the scripted failure) on the next turn.
    void registerForRemoteNotifications();
    void unregisterForRemoteNotifications() { remoteRegistered_ = false; }
    bool isRegisteredForRemoteNotifications() const { return remoteRegistered_; }

    // ---- Status bar and indicator ----
    UIStatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(UIStatusBarStyle style) { statusBarStyle_ = style; }
    void setStatusBarStyle(UIStatusBarStyle style, bool animated);
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { setStatusBarHidden(hidden, UIStatusBarAnimationNone); }
    void setStatusBarHidden(bool hidden, UIStatusBarAnimation animation);
    // The top of the screen, as high as the settings say (20, or 40 with the in-call bar);
    // zero while hidden.
    CGRect statusBarFrame() const;
    bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
    void setNetworkActivityIndicatorVisible(bool visible) { networkActivityIndicatorVisible_ = visible; }
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool on) { idleTimerDisabled_ = on; }
    // A controller asked for its status bar look (applied unless Info.plist turns
    // UIViewControllerBasedStatusBarAppearance off).
    void controllerStatusBarAppearanceChanged(UIStatusBarStyle style, bool hidden);

    std::shared_ptr<UIResponder> nextResponder() const override;
    // Every touch event from the screen passes here on its way to the windows (subclasses
    // may watch them and must call the base).
    virtual void sendEvent(const UIEventRef& event);

    // ---- Driven by the host and tests ----
    void resignActive();
    void becomeActive();
    void enterBackground();
    void enterForeground();
    void terminate();
    void receiveMemoryWarning();
    // A URL another app opens in this one (see the top).
    bool openURLFromApplication(const std::shared_ptr<NSURL>& url, const std::string& sourceApplication = {},
                                const Value& annotation = Value());
    // A home-screen shortcut chosen; the answer the delegate's completion gave (false when it
    // never called it).
    bool performShortcutItem(const UIApplicationShortcutItemRef& item);
    void receiveRemoteNotification(const ValueDictionary& userInfo);
    // The user tapped a shown remote notification: from the background the application comes
    // to the foreground (WillEnterForeground), gets the notification while still inactive,
    // then becomes active; while active it simply gets it.
    void openRemoteNotification(const ValueDictionary& userInfo);
    // What registerForRemoteNotifications answers: a token (32 bytes by default), or an error.
    // The push service keeps it for the run (an application launched later gets it too).
    void setRemoteNotificationRegistrationResult(std::optional<NSData> token, std::shared_ptr<NSError> error = nullptr);
    // The window that shows the status bar (its touches go along the responder chain).
    std::shared_ptr<UIWindow> statusBarWindow();

    // For the start: the launch.
    void launch(const ValueDictionary& launchOptions);

private:
    void setState(UIApplicationState state) { state_ = state; }
    void deliverLocalNotification(const UILocalNotificationRef& notification);
    void fireDueLocalNotifications();
    void scheduleNextFire();
    template <class F>
    void tellDelegate(F&& f);
    void post(const char* name);

    UIApplicationDelegateRef delegate_;
    UIApplicationState state_ = UIApplicationStateInactive;
    long badge_ = 0;
    std::vector<UIApplicationShortcutItemRef> shortcutItems_;
    // Each with the fire date it had when scheduled: a later change to the object does not
    // move (or void) it.
    std::vector<std::pair<UILocalNotificationRef, NSDate>> scheduled_;
    std::vector<UILocalNotificationRef> delivered_;
    std::shared_ptr<UIUserNotificationSettings> notificationSettings_;
    bool remoteRegistered_ = false;
    UIStatusBarStyle statusBarStyle_ = UIStatusBarStyleDefault;
    bool statusBarHidden_ = false;
    bool networkActivityIndicatorVisible_ = false;
    bool idleTimerDisabled_ = false;
    std::shared_ptr<UIWindow> statusBarWindow_;
    std::uint64_t fireGeneration_ = 0;
};

// Starts the application and runs the main run loop until it stops; returns 0.
int UIApplicationMain(int argc, char** argv, const std::string& principalClassName,
                      const std::string& delegateClassName);

namespace platform {

// UIApplicationMain without the run loop (tests, and hosts that drive the loop themselves).
// Empty or unknown class names give a plain UIApplication / no delegate (logged).
UIApplicationRef launchApplication(const std::string& principalClassName, const std::string& delegateClassName,
                                   const ValueDictionary& launchOptions = {});
// Installs the application as the shared one (a test's own instance).
void setSharedApplication(const UIApplicationRef& application);
// How UIApplicationMain runs the loop (the host installs its own; the default runs the main
// run loop until it stops).
void setApplicationLoopRunner(std::function<void()> runner);

// The system's side of opening a URL: recorded, in order, as no other app is there to take it.
bool systemOpenURL(const std::shared_ptr<NSURL>& url);
std::vector<std::string> systemOpenedURLs();
void resetSystemOpenedURLs();
// Scripted canOpenURL answers by scheme (lower case).
void setCanOpenURLScheme(const std::string& scheme, bool canOpen);

}  // namespace platform
