/*
 * Implements the application object: URL handling, local and remote notifications, the status bar
 * and the lifecycle from launch to termination. UIApplicationMain runs the boot hooks, has the
 * application and its delegate made by class name, launches them, runs the loop and terminates
 * when the loop returns. Each lifecycle step tells the delegate first and posts the matching
 * notification after it. Answers that must not arrive inside the caller go through the main queue
 * with a weak reference, so they lapse if the application is gone. The current application sits in
 * one singleton, while recorded URLs and the scripted push answer live in others and outlast a
 * change of application.
 */
#include "platform/uikit/app/UIApplication.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/ProcessMemory.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/crypto/CommonCrypto.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/NetworkActivity.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/BlurCache.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/DecodedPictureBudget.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/events/TouchDelivery.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIDevice.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/URLOpening.h"

KELO_CLASS(UIApplication) {
    cls.property("applicationIconBadgeNumber", &Self::applicationIconBadgeNumber, &Self::setApplicationIconBadgeNumber);
}

namespace {

// Owns the current application. The touch and network hooks hold it weakly, so replacing it here
// lets the old one go.
struct ApplicationHolder : NSObject {
    UIApplicationRef application;
};

// What the push service answers a registration: kept by the system, so a test can script
// it before the application of the run is made.
struct PushRegistration : NSObject {
    // Both empty means the default answer, a token from defaultDeviceToken(). If an error is set
    // it wins over a token.
    std::optional<NSData> token;
    std::shared_ptr<NSError> error;
};

// The opened URLs in order, and the scripted canOpenURL answers by lowercase scheme. The mutex
// guards both.
struct SystemURLs : NSObject {
    std::mutex mutex;
    std::vector<std::string> opened;
    std::map<std::string, bool> scripted;
};

// Views below the application open their URLs (tapped links) through it.
[[maybe_unused]] const bool kUIApplicationOpensViewURLs = [] {
    // The lambda looks the application up at each call, so static initialisation creates none and
    // a link opens through whichever application is installed by then.
    platform::setURLOpener(
        [](const std::shared_ptr<NSURL>& url) { return UIApplication::sharedApplication()->openURL(url); });
    return true;
}();

// A function-local static is built on first use, so a runner can be set whatever the order of
// static initialisation.
std::function<void()>& loopRunner() {
    static std::function<void()> runner;
    return runner;
}

// Makes this the shared application and points the platform's hooks at it. The responder provider
// reads the holder at each call, whereas the other two hooks are bound to this application and are
// replaced by the next install.
void installApplication(const UIApplicationRef& application) {
    platform::Singleton<ApplicationHolder>::shared()->application = application;
    platform::setApplicationResponderProvider([]() -> std::shared_ptr<UIResponder> {
        return platform::Singleton<ApplicationHolder>::shared()->application;
    });
    std::weak_ptr<UIApplication> weak = application;
    platform::TouchDelivery::setApplicationSender([weak](const UIEventRef& event) {
        if (auto app = weak.lock()) {
            app->sendEvent(event);
        } else {
            // With no application left, touches still reach the windows, by the same delivery that
            // sendEvent uses.
            platform::TouchDelivery::sendToWindows(event);
        }
    });
    platform::NetworkActivity::setObserver([weak](int count) {
        // Only the step between zero and more matters: counts of 2 and 1 both show the indicator,
        // 0 hides it.
        if (auto app = weak.lock()) app->setNetworkActivityIndicatorVisible(count > 0);
    });
}

// A null URL and a URL without a scheme both give an empty string, which canOpenURL refuses.
std::string lowercaseScheme(const std::shared_ptr<NSURL>& url) {
    if (!url) return {};
    auto scheme = url->scheme();
    return scheme ? NSString::lowercaseString(*scheme) : std::string();
}

// Expects the scheme in lowercase and lowers each listed one before comparing, so "myapp" matches
// an entry written "MyApp". A missing list counts as no own schemes.
bool isOwnScheme(const std::string& scheme) {
    const Value& types = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleURLTypes");
    const ValueArray* list = types.array();
    if (!list) return false;
    for (const Value& type : *list) {
        const ValueArray* schemes = type["CFBundleURLSchemes"].array();
        if (!schemes) continue;
        for (const Value& s : *schemes) {
            if (auto text = s.stringValue(); text && NSString::lowercaseString(*text) == scheme) return true;
        }
    }
    return false;
}

// Launch options may carry the URL as an object or as text; any other value gives null, and the
// caller then opens nothing.
std::shared_ptr<NSURL> urlFromValue(const Value& value) {
    if (auto url = value.object<NSURL>()) return url;
    if (const std::string* text = value.string()) return NSURL::URLWithString(*text);
    return nullptr;
}

// One token per install, as the push service gives it: kept across launches, never shared by
// two installs (apps side by side on one machine must not receive each other's pushes).
NSData defaultDeviceToken() {
    // The digest gives the same 32 bytes for as long as the vendor identifier stays the same, so
    // the token need not be stored.
    const std::string vendor = "apns|" + UIDevice::currentDevice()->identifierForVendor()->UUIDString();
    std::vector<std::uint8_t> bytes(CC_SHA256_DIGEST_LENGTH);
    CC_SHA256(vendor.data(), static_cast<CC_LONG>(vendor.size()), bytes.data());
    return NSData(std::move(bytes));
}

}  // namespace

// ---- Small model classes ------------------------------------------------------------------------

std::shared_ptr<UIUserNotificationSettings> UIUserNotificationSettings::settingsForTypes(UIUserNotificationType types,
                                                                                         const ValueArray& categories) {
    auto settings = alloc<UIUserNotificationSettings>();
    settings->types_ = types;
    settings->categories_ = categories;
    return settings;
}

std::shared_ptr<UIApplicationShortcutIcon> UIApplicationShortcutIcon::iconWithTemplateImageName(const std::string& name) {
    auto icon = alloc<UIApplicationShortcutIcon>();
    icon->templateImageName_ = name;
    return icon;
}

std::shared_ptr<UIApplicationShortcutIcon> UIApplicationShortcutIcon::iconWithType(long type) {
    auto icon = alloc<UIApplicationShortcutIcon>();
    icon->type_ = type;
    return icon;
}

void UIApplicationShortcutItem::initWithType(const std::string& type, const std::string& localizedTitle,
                                             const std::string& localizedSubtitle,
                                             const std::shared_ptr<UIApplicationShortcutIcon>& icon,
                                             const ValueDictionary& userInfo) {
    type_ = type;
    localizedTitle_ = localizedTitle;
    localizedSubtitle_ = localizedSubtitle;
    icon_ = icon;
    userInfo_ = userInfo;
}

// ---- The application ----------------------------------------------------------------------------

UIApplication::UIApplication() = default;
UIApplication::~UIApplication() = default;

// Creates a plain application on first use, so code that runs without a launch still gets one.
// That one has no delegate and has not gone through launch().
UIApplicationRef UIApplication::sharedApplication() {
    auto holder = platform::Singleton<ApplicationHolder>::shared();
    if (!holder->application) installApplication(alloc<UIApplication>());
    return holder->application;
}

std::shared_ptr<UIWindow> UIApplication::keyWindow() const { return UIWindow::keyWindow(); }

// The keyboard and status bar windows belong to the platform, so they are left out of the list the
// app sees.
std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const {
    auto all = UIWindow::windows();
    auto keyboard = platform::KeyboardController::shared()->keyboardWindow();
    std::erase_if(all, [&](const auto& w) { return w == keyboard || w == statusBarWindow_; });
    return all;
}

void UIApplication::sendEvent(const UIEventRef& event) { platform::TouchDelivery::sendToWindows(event); }

// The responder chain goes on to the delegate only if that is itself a responder; otherwise it
// ends here with null.
std::shared_ptr<UIResponder> UIApplication::nextResponder() const {
    return std::dynamic_pointer_cast<UIResponder>(delegate_);
}

// Does nothing without a delegate. The local copy keeps the delegate alive for the whole call,
// even if the callback sets another one.
template <class F>
void UIApplication::tellDelegate(F&& f) {
    if (auto d = delegate_) f(*d, self<UIApplication>());
}

void UIApplication::post(const char* name) {
    NSNotificationCenter::defaultCenter()->postNotificationName(name, self<UIApplication>());
}

// ---- URLs ---------------------------------------------------------------------------------------

bool UIApplication::openURL(const std::shared_ptr<NSURL>& url) {
    if (!url) return false;
    // Recorded before anyone asks whether it can be opened: a URL with an unknown scheme shows up
    // in systemOpenedURLs() although this method returns false.
    platform::systemOpenURL(url);
    if (isOwnScheme(lowercaseScheme(url))) {
        // The system hands the app's own URL back to it, as it would from another app.
        std::weak_ptr<UIApplication> weak = self<UIApplication>();
        // Queued, so openURL has returned before the delegate is asked to handle the URL.
        dispatch_async(dispatch_get_main_queue(), [weak, url] {
            auto app = weak.lock();
            if (!app) return;
            auto id = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleIdentifier").stringValue();
            app->openURLFromApplication(url, id.value_or(""));
        });
    }
    return canOpenURL(url);
}

bool UIApplication::canOpenURL(const std::shared_ptr<NSURL>& url) const {
    const std::string scheme = lowercaseScheme(url);
    if (scheme.empty()) return false;
    {
        // The inner scope releases the lock before the bundle is searched for the app's own
        // schemes.
        auto system = platform::Singleton<SystemURLs>::shared();
        std::lock_guard lock(system->mutex);
        // A scripted answer wins in both directions: false for "tel" hides a scheme that the list
        // below would accept.
        if (auto it = system->scripted.find(scheme); it != system->scripted.end()) return it->second;
    }
    static const char* const kSystemSchemes[] = {"http", "https", "tel", "telprompt", "sms",
                                                 "mailto", "itms-apps", "app-settings"};
    for (const char* s : kSystemSchemes) {
        if (scheme == s) return true;
    }
    return isOwnScheme(scheme);
}

// ---- Notifications ------------------------------------------------------------------------------

void UIApplication::deliverLocalNotification(const UILocalNotificationRef& notification) {
    // An active app gets the notification through its delegate alone: it is not added to the
    // delivered ones and the badge stays as it is. Without a delegate, even an active app takes
    // the other path.
    if (state_ == UIApplicationStateActive && delegate_) {
        delegate_->applicationDidReceiveLocalNotification(self<UIApplication>(), notification);
        return;
    }
    delivered_.push_back(notification);
    // The number replaces the badge and zero leaves it alone. With a badge of 3, a notification
    // carrying 5 makes it 5, not 8, and one carrying 0 keeps it at 3.
    if (notification->applicationIconBadgeNumber() > 0) badge_ = notification->applicationIconBadgeNumber();
}

void UIApplication::presentLocalNotificationNow(const UILocalNotificationRef& notification) {
    if (!notification) return;
    std::weak_ptr<UIApplication> weak = weakSelf<UIApplication>();
    // The state is read when the block runs, not when it is queued: an app that resigns active in
    // between gets the notification in its delivered list.
    dispatch_async(dispatch_get_main_queue(), [weak, notification] {
        if (auto app = weak.lock()) app->deliverLocalNotification(notification);
    });
}

// A missing fire date, or one that is not in the future, means delivery now; anything later waits
// in scheduled_.
void UIApplication::scheduleLocalNotification(const UILocalNotificationRef& notification) {
    if (!notification) return;
    if (!notification->fireDate() || *notification->fireDate() <= NSDate::date()) {
        presentLocalNotificationNow(notification);
        return;
    }
    // The date is copied beside the notification, so changing the notification's fire date
    // afterwards does not move this entry.
    scheduled_.emplace_back(notification, *notification->fireDate());
    scheduleNextFire();
}

// Keeps one valid timer, for the earliest entry. Older timers are not cancelled but carry an
// outdated generation. Say one notification is due in 10 s and armed as generation 1, then another
// in 4 s as generation 2. At 4 s the second fires and arms generation 3 for the remaining 6 s; the
// first timer wakes at 10 s, sees that 1 is not 3 and does nothing.
void UIApplication::scheduleNextFire() {
    const std::uint64_t generation = ++fireGeneration_;
    // The generation has already moved on, so cancelling the last entry also disarms the timer
    // still pending for it.
    if (scheduled_.empty()) return;
    NSDate earliest = scheduled_.front().second;
    for (const auto& entry : scheduled_) earliest = std::min(earliest, entry.second);
    // An entry whose time has passed meanwhile gives a wait of 0 instead of a negative one.
    const double wait = std::max(0.0, earliest.timeIntervalSince1970() - NSDate::date().timeIntervalSince1970());
    std::weak_ptr<UIApplication> weak = weakSelf<UIApplication>();
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, platform::secondsToNanos(wait)), dispatch_get_main_queue(),
                   [weak, generation] {
                       auto app = weak.lock();
                       if (app && app->fireGeneration_ == generation) app->fireDueLocalNotifications();
                   });
}

// Takes the due entries out of the list, then arms the next timer, and only then delivers. A
// delegate may schedule or cancel during delivery, which would disturb the list if it were still
// being walked. An entry due exactly now counts as due.
void UIApplication::fireDueLocalNotifications() {
    const NSDate now = NSDate::date();
    std::vector<UILocalNotificationRef> due;
    std::erase_if(scheduled_, [&](const auto& entry) {
        if (entry.second > now) return false;
        due.push_back(entry.first);
        return true;
    });
    scheduleNextFire();
    for (const auto& n : due) deliverLocalNotification(n);
}

// Matches the same notification object, not one with equal content, and takes it back whether it
// is waiting or already delivered. The timer is set again because the removed entry may have been
// the earliest.
void UIApplication::cancelLocalNotification(const UILocalNotificationRef& notification) {
    std::erase_if(scheduled_, [&](const auto& entry) { return entry.first == notification; });
    std::erase(delivered_, notification);
    scheduleNextFire();
}

void UIApplication::cancelAllLocalNotifications() {
    scheduled_.clear();
    delivered_.clear();
    // With the list empty this only raises the generation, which makes the pending timer lapse.
    scheduleNextFire();
}

std::vector<UILocalNotificationRef> UIApplication::scheduledLocalNotifications() const {
    std::vector<UILocalNotificationRef> all;
    all.reserve(scheduled_.size());
    for (const auto& entry : scheduled_) all.push_back(entry.first);
    return all;
}

void UIApplication::registerUserNotificationSettings(const std::shared_ptr<UIUserNotificationSettings>& settings) {
    notificationSettings_ = settings;
    std::weak_ptr<UIApplication> weak = weakSelf<UIApplication>();
    // The settings are stored at once, but the delegate hears of them from the queue, after the
    // caller has returned. The delegate asked is the one set by then.
    dispatch_async(dispatch_get_main_queue(), [weak, settings] {
        auto app = weak.lock();
        if (app && app->delegate_) app->delegate_->applicationDidRegisterUserNotificationSettings(app, settings);
    });
}

// Passing no token and no error brings back the default answer.
void UIApplication::setRemoteNotificationRegistrationResult(std::optional<NSData> token, std::shared_ptr<NSError> error) {
    auto answer = platform::Singleton<PushRegistration>::shared();
    answer->token = std::move(token);
    answer->error = std::move(error);
}

void UIApplication::registerForRemoteNotifications() {
    std::weak_ptr<UIApplication> weak = weakSelf<UIApplication>();
    dispatch_async(dispatch_get_main_queue(), [weak] {
        auto app = weak.lock();
        if (!app) return;
        // Read when the block runs, so a result scripted right after the registration call still
        // counts.
        auto answer = platform::Singleton<PushRegistration>::shared();
        if (answer->error) {
            // A failure also undoes an earlier successful registration.
            app->remoteRegistered_ = false;
            if (app->delegate_) app->delegate_->applicationDidFailToRegisterForRemoteNotificationsWithError(app, answer->error);
            return;
        }
        app->remoteRegistered_ = true;
        const NSData token = answer->token ? *answer->token : defaultDeviceToken();
        if (app->delegate_) app->delegate_->applicationDidRegisterForRemoteNotificationsWithDeviceToken(app, token);
    });
}

void UIApplication::receiveRemoteNotification(const ValueDictionary& userInfo) {
    tellDelegate([&](UIApplicationDelegate& d, const UIApplicationRef& app) {
        // The delegate's method expects a completion handler, so it gets one that ignores the
        // fetch result.
        d.applicationDidReceiveRemoteNotificationFetchCompletionHandler(app, userInfo, [](long) {});
    });
}

// Opening from a notification delivers it between the foreground step and activation. The delegate
// therefore sees an inactive application, the usual sign that the user tapped the notification.
// Calling enterForeground() instead would make the app active before the delivery. If it is active
// already, becomeActive() does nothing.
void UIApplication::openRemoteNotification(const ValueDictionary& userInfo) {
    // A callback may install another application; this reference keeps the current one alive until
    // the method ends. The lifecycle methods below do the same.
    auto keep = self<UIApplication>();
    if (state_ == UIApplicationStateBackground) {
        state_ = UIApplicationStateInactive;
        tellDelegate([](UIApplicationDelegate& d, const UIApplicationRef& app) { d.applicationWillEnterForeground(app); });
        post(UIApplicationWillEnterForegroundNotification);
    }
    receiveRemoteNotification(userInfo);
    becomeActive();
}

// ---- Status bar ---------------------------------------------------------------------------------

void UIApplication::setStatusBarStyle(UIStatusBarStyle style, bool) { statusBarStyle_ = style; }

void UIApplication::setStatusBarHidden(bool hidden, UIStatusBarAnimation) {
    if (statusBarHidden_ == hidden) return;
    statusBarHidden_ = hidden;
    // The window may not exist yet; statusBarWindow() applies the stored flag when it makes one.
    if (statusBarWindow_) statusBarWindow_->setHidden(hidden);
    // Bars under the status bar move.
    for (const auto& window : UIWindow::windows()) {
        for (const auto& sub : window->subviews()) sub->setNeedsLayout();
    }
}

// A hidden bar has an empty frame, so layout that reads it reserves no height.
CGRect UIApplication::statusBarFrame() const {
    if (statusBarHidden_) return CGRectZero;
    return CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, platform::settings().statusBarHeight);
}

void UIApplication::controllerStatusBarAppearanceChanged(UIStatusBarStyle style, bool hidden) {
    const Value& based = NSBundle::mainBundle()->objectForInfoDictionaryKey("UIViewControllerBasedStatusBarAppearance");
    // Only an explicit false in the Info dictionary keeps controllers from deciding; a missing key
    // counts as true.
    if (!based.isNil() && !based.boolValue()) return;
    statusBarStyle_ = style;
    setStatusBarHidden(hidden);
}

std::shared_ptr<UIWindow> UIApplication::statusBarWindow() {
    if (!statusBarWindow_) {
        statusBarWindow_ = alloc<UIWindow>();
        statusBarWindow_->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width,
                                                   platform::settings().statusBarHeight));
        statusBarWindow_->setWindowLevel(UIWindowLevelStatusBar);
        // The clear background together with the non-opaque flag lets the app's content show
        // through under the bar.
        statusBarWindow_->setBackgroundColor(UIColor::clearColor());
        statusBarWindow_->setOpaque(false);
        statusBarWindow_->setAccessibilityIdentifier("status bar");
        statusBarWindow_->setHidden(statusBarHidden_);
    }
    return statusBarWindow_;
}

// ---- Lifecycle ----------------------------------------------------------------------------------

void UIApplication::resignActive() {
    // Leaving the active state happens once: a second call, or one from the background, tells
    // nobody.
    if (state_ != UIApplicationStateActive) return;
    auto keep = self<UIApplication>();
    tellDelegate([](UIApplicationDelegate& d, const UIApplicationRef& app) { d.applicationWillResignActive(app); });
    post(UIApplicationWillResignActiveNotification);
    // Changed last, so the delegate and the observers still read the active state while they are
    // told it is about to end.
    state_ = UIApplicationStateInactive;
}

void UIApplication::becomeActive() {
    if (state_ == UIApplicationStateActive) return;
    auto keep = self<UIApplication>();
    // Set before anyone is told, the reverse of resignActive(): the callbacks report something
    // that has already happened.
    state_ = UIApplicationStateActive;
    tellDelegate([](UIApplicationDelegate& d, const UIApplicationRef& app) { d.applicationDidBecomeActive(app); });
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::enterBackground() {
    auto keep = self<UIApplication>();
    // An active app passes through inactive first, so its delegate hears both steps in order. For
    // an app already in the background this call does nothing and the next line returns.
    resignActive();
    if (state_ == UIApplicationStateBackground) return;
    state_ = UIApplicationStateBackground;
    tellDelegate([](UIApplicationDelegate& d, const UIApplicationRef& app) { d.applicationDidEnterBackground(app); });
    post(UIApplicationDidEnterBackgroundNotification);
    // Written out after the delegate and the observers ran, because they may save defaults or rows
    // in their handlers, and a backgrounded app may end without another call.
    platform::flushUserDefaults();
    platform::checkpointOpenStores();
}

// Passes through inactive on the way back: the delegate is told of the coming foreground before
// becomeActive() reports the active state. From any other state the call has no effect.
void UIApplication::enterForeground() {
    if (state_ != UIApplicationStateBackground) return;
    auto keep = self<UIApplication>();
    state_ = UIApplicationStateInactive;
    tellDelegate([](UIApplicationDelegate& d, const UIApplicationRef& app) { d.applicationWillEnterForeground(app); });
    post(UIApplicationWillEnterForegroundNotification);
    becomeActive();
}

void UIApplication::terminate() {
    auto keep = self<UIApplication>();
    tellDelegate([](UIApplicationDelegate& d, const UIApplicationRef& app) { d.applicationWillTerminate(app); });
    post(UIApplicationWillTerminateNotification);
    // As in enterBackground(), last, so that what the handlers just saved is included.
    platform::flushUserDefaults();
    platform::checkpointOpenStores();
}

// The delegate and the observers are told first, then the platform drops its own caches and the
// live controllers get their turn. Freed memory is returned at the very end, so what each of them
// released is covered too.
void UIApplication::receiveMemoryWarning() {
    auto keep = self<UIApplication>();
    tellDelegate([](UIApplicationDelegate& d, const UIApplicationRef& app) { d.applicationDidReceiveMemoryWarning(app); });
    post(UIApplicationDidReceiveMemoryWarningNotification);
    // Decoded pictures kept for later are the bulk of what can go at once.
    platform::DecodedPictureBudget::shared()->removeAll();
    // What drawing keeps between frames: images drawn scaled, blurs, laid-out texts.
    platform::clearScaledImageCache();
    platform::clearBlurCache();
    platform::clearTextLayoutCache();
    CALayer::releaseKeptTiles();
    platform::pixelmemory::releaseFree();
    for (const auto& controller : UIViewController::liveControllers()) controller->didReceiveMemoryWarning();
    // Freed heap pages are kept for reuse (ProcessMemory.h): a cache like the others, and the
    // last to go, with what the caches above just freed.
    platform::returnFreedMemory();
}

// Asks the delegate through three methods, from the newest form to the oldest. An empty answer
// means the method did not decide and the next is tried; a false is an answer and ends the search.
// If none answers, the URL counts as not handled.
bool UIApplication::openURLFromApplication(const std::shared_ptr<NSURL>& url, const std::string& sourceApplication,
                                           const Value& annotation) {
    auto d = delegate_;
    if (!d || !url) return false;
    auto me = self<UIApplication>();
    ValueDictionary options;
    // The keys are set only when there is something to put in, so a delegate can tell an unknown
    // source from a named one.
    if (!sourceApplication.empty()) options.set(UIApplicationOpenURLOptionsSourceApplicationKey, sourceApplication);
    if (!annotation.isNil()) options.set(UIApplicationOpenURLOptionsAnnotationKey, annotation);
    if (auto answer = d->applicationOpenURLOptions(me, url, options)) return *answer;
    if (auto answer = d->applicationOpenURLSourceApplicationAnnotation(me, url, sourceApplication, annotation)) return *answer;
    if (auto answer = d->applicationHandleOpenURL(me, url)) return *answer;
    return false;
}

bool UIApplication::performShortcutItem(const UIApplicationShortcutItemRef& item) {
    auto d = delegate_;
    if (!d || !item) return false;
    // Shared with the handler because the delegate may keep it and call it after this method has
    // returned. Only a call made before the return affects the result; until then it is false.
    auto result = std::make_shared<bool>(false);
    d->applicationPerformActionForShortcutItemCompletionHandler(self<UIApplication>(), item,
                                                                 [result](bool succeeded) { *result = succeeded; });
    return *result;
}

// The order is what delegates rely on: the storyboard's window is handed over before
// didFinishLaunching and shown after it, a launch URL or shortcut follows, and activation comes
// last.
void UIApplication::launch(const ValueDictionary& launchOptions) {
    auto me = self<UIApplication>();
    std::shared_ptr<UIWindow> window;
    // With no name, an empty one or a storyboard that does not exist, no window is made here and
    // the delegate has to bring its own.
    if (auto name = NSBundle::mainBundle()->objectForInfoDictionaryKey("UIMainStoryboardFile").stringValue();
        name && !name->empty() && platform::storyboardExists(*name)) {
        if (auto root = UIStoryboard::storyboardWithName(*name, nullptr)->instantiateInitialViewController()) {
            window = alloc<UIWindow>();
            window->initWithFrame(UIScreen::mainScreen()->bounds());
            window->setRootViewController(root);
            if (delegate_) delegate_->setWindow(window);
        }
    }
    statusBarWindow();
    bool proceed = true;
    // No delegate, or one that gives no answer, counts as true. A false only holds back the launch
    // URL and the shortcut below; the app still becomes active.
    if (delegate_) proceed = delegate_->applicationDidFinishLaunchingWithOptions(me, launchOptions).value_or(true);
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidFinishLaunchingNotification, me,
                                                                launchOptions);
    // Skipped if the delegate has already made this window key while launching.
    if (window && !window->isKeyWindow()) window->makeKeyAndVisible();
    if (proceed) {
        if (auto url = urlFromValue(launchOptions[UIApplicationLaunchOptionsURLKey])) {
            openURLFromApplication(url, launchOptions[UIApplicationLaunchOptionsSourceApplicationKey].stringValue().value_or(""),
                                   Value());
        }
        if (auto item = launchOptions[UIApplicationLaunchOptionsShortcutItemKey].object<UIApplicationShortcutItem>()) {
            performShortcutItem(item);
        }
    }
    becomeActive();
}

// ---- Start --------------------------------------------------------------------------------------

int UIApplicationMain(int, char**, const std::string& principalClassName, const std::string& delegateClassName) {
    platform::runBootHooks();
    auto app = platform::launchApplication(principalClassName, delegateClassName);
    // A runner set through setApplicationLoopRunner() takes the place of the main run loop. Either
    // way the application terminates once the loop returns.
    if (loopRunner()) {
        loopRunner()();
    } else {
        NSRunLoop::mainRunLoop()->run();
    }
    app->terminate();
    return 0;
}

namespace platform {

// A principal class that is unknown, or is no application, falls back to a plain one with a
// warning. An unknown delegate class leaves the application without a delegate, and the launch
// goes on.
UIApplicationRef launchApplication(const std::string& principalClassName, const std::string& delegateClassName,
                                   const ValueDictionary& launchOptions) {
    UIApplicationRef app;
    if (!principalClassName.empty()) {
        Class cls = NSClassFromString(principalClassName);
        app = std::dynamic_pointer_cast<UIApplication>(cls ? cls->create() : nullptr);
        if (!app) log::warn("no application class named {}; a plain application is used", principalClassName);
    }
    if (!app) app = alloc<UIApplication>();
    // Installed before the delegate is created, so a delegate that asks for the shared application
    // while it is being built gets this one and does not cause a plain one to be made.
    setSharedApplication(app);
    if (!delegateClassName.empty()) {
        Class cls = NSClassFromString(delegateClassName);
        auto delegate = std::dynamic_pointer_cast<UIApplicationDelegate>(cls ? cls->create() : nullptr);
        if (!delegate) log::warn("no application delegate class named {}", delegateClassName);
        app->setDelegate(delegate);
    }
    app->launch(launchOptions);
    return app;
}

void setSharedApplication(const UIApplicationRef& application) {
    // Null is ignored and the current application stays.
    if (application) installApplication(application);
}

void setApplicationLoopRunner(std::function<void()> runner) { loopRunner() = std::move(runner); }

// Opening means recording here: the absolute string is appended to the list, and any URL that is
// not null succeeds.
bool systemOpenURL(const std::shared_ptr<NSURL>& url) {
    if (!url) return false;
    auto system = platform::Singleton<SystemURLs>::shared();
    std::lock_guard lock(system->mutex);
    system->opened.push_back(url->absoluteString());
    return true;
}

// Returns a copy made under the lock, so the caller can go through it while more URLs are opened.
std::vector<std::string> systemOpenedURLs() {
    auto system = platform::Singleton<SystemURLs>::shared();
    std::lock_guard lock(system->mutex);
    return system->opened;
}

// Clears the record only; the scripted scheme answers stay in force.
void resetSystemOpenedURLs() {
    auto system = platform::Singleton<SystemURLs>::shared();
    std::lock_guard lock(system->mutex);
    system->opened.clear();
}

void setCanOpenURLScheme(const std::string& scheme, bool canOpen) {
    auto system = platform::Singleton<SystemURLs>::shared();
    std::lock_guard lock(system->mutex);
    // Stored in lowercase because canOpenURL looks schemes up that way: "MyApp" is kept as
    // "myapp". A second call for the same scheme replaces the first answer.
    system->scripted[NSString::lowercaseString(scheme)] = canOpen;
}

}  // namespace platform
