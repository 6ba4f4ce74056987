// The application: launch by class names with the main storyboard, the lifecycle order (and the
// user defaults written on entering the background), URLs opened (recorded, through an
// application subclass) and from other apps (delegate forms by precedence), local
// notifications, shortcuts, the status bar and the network activity indicator.

#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/app/UIApplication+Leaving.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/NetworkActivity.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/view/UIDevice.h"
#include "platform/uikit/view/UIWindow.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/RecordingViewController.h"
#include "tests/support/UIKitTest.h"

namespace {

using Strings = std::vector<std::string>;

// One list for the whole program, made on first use and shared by the delegate and the tests. It
// is handed out by reference so a test can clear it mid-way; what is not cleared carries over into
// the next check.
std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
}

// Being a UIResponder as well as a delegate lets it stand in the responder chain behind the
// application, which is how touches nobody else handled arrive in touchesBegan. The callbacks
// write to events(), so a test checks order by comparing one list.
class TestDelegate : public UIResponder, public UIApplicationDelegate {
public:
    std::shared_ptr<UIWindow> window_;
    // The answers for the three URL forms. nullopt counts as "not implemented" and sends the URL
    // on to the next form, while true and false both end the search. As all three start out as
    // nullopt, a fresh delegate is asked in all three forms.
    std::optional<bool> optionsAnswer;
    std::optional<bool> sourceAnswer;
    std::optional<bool> handleAnswer;
    // The log holds only the length of a token, so the token itself is kept here for tests that
    // compare one launch with another.
    std::optional<NSData> lastToken;

    std::shared_ptr<UIWindow> window() const override { return window_; }
    void setWindow(const std::shared_ptr<UIWindow>& w) override { window_ = w; }
    std::optional<bool> applicationDidFinishLaunchingWithOptions(const UIApplicationRef& app,
                                                                 const ValueDictionary& options) override {
        // The entry is built from what holds during the call: " with options" when the dictionary
        // is not empty, " active" when the state has already changed. A plain "didFinishLaunching"
        // therefore also shows that the application was not yet active.
        events().push_back(std::string("didFinishLaunching") + (options.empty() ? "" : " with options") +
                           (app->applicationState() == UIApplicationStateActive ? " active" : ""));
        // The launch hands over a URL or shortcut from its options only when this is not false, so
        // the launch options test depends on this answer.
        return true;
    }
    void applicationDidBecomeActive(const UIApplicationRef&) override { events().push_back("didBecomeActive"); }
    void applicationWillResignActive(const UIApplicationRef&) override { events().push_back("willResignActive"); }
    void applicationDidEnterBackground(const UIApplicationRef& app) override {
        // The state is read inside the callback, so the longer text shows that the state had
        // changed before the delegate was told.
        events().push_back(app->applicationState() == UIApplicationStateBackground ? "didEnterBackground in background"
                                                                                   : "didEnterBackground");
        // Stored during the callback, so it reaches the disk only if the defaults are written
        // after the delegate has returned.
        NSUserDefaults::standardUserDefaults()->setObject("saved on the way out", "lastWords");
    }
    void applicationWillEnterForeground(const UIApplicationRef&) override { events().push_back("willEnterForeground"); }
    void applicationWillTerminate(const UIApplicationRef&) override { events().push_back("willTerminate"); }
    std::optional<bool> applicationOpenURLOptions(const UIApplicationRef&, const std::shared_ptr<NSURL>& url,
                                                  const ValueDictionary&) override {
        events().push_back("openURL:options: " + url->absoluteString());
        return optionsAnswer;
    }
    std::optional<bool> applicationOpenURLSourceApplicationAnnotation(const UIApplicationRef&,
                                                                     const std::shared_ptr<NSURL>& url,
                                                                     const std::string& source, const Value&) override {
        // With no source application the entry ends in "from " and a trailing space, which
        // expected lists must include.
        events().push_back("openURL:sourceApplication: " + url->absoluteString() + " from " + source);
        return sourceAnswer;
    }
    std::optional<bool> applicationHandleOpenURL(const UIApplicationRef&, const std::shared_ptr<NSURL>& url) override {
        events().push_back("handleOpenURL: " + url->absoluteString());
        return handleAnswer;
    }
    void applicationPerformActionForShortcutItemCompletionHandler(const UIApplicationRef&,
                                                                  const UIApplicationShortcutItemRef& item,
                                                                  std::function<void(bool)> done) override {
        events().push_back("shortcut " + item->type());
        // Called before returning, so performShortcutItem has its answer when the delegate comes
        // back; without this call it would report false.
        done(true);
    }
    void applicationDidReceiveLocalNotification(const UIApplicationRef&, const UILocalNotificationRef& n) override {
        events().push_back("local " + n->alertBody());
    }
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const UIApplicationRef&,
                                                                    const NSData& token) override {
        // Only the byte count is logged: a token of 32 bytes gives "token 32", and one made from
        // "abc" gives "token 3".
        events().push_back("token " + std::to_string(token.length()));
        lastToken = token;
    }
    void applicationDidFailToRegisterForRemoteNotificationsWithError(const UIApplicationRef&,
                                                                    const std::shared_ptr<NSError>& error) override {
        events().push_back("registration failed " + std::to_string(error->code()));
    }
    void touchesBegan(const UITouchSet& touches, const UIEventRef&) override {
        // The empty check must come first, as front() on an empty set is undefined. Touches from
        // windows at other levels also climb the chain to here and are dropped without an entry.
        if (!touches.empty() && touches.front()->window()->windowLevel() == UIWindowLevelStatusBar) {
            events().push_back("status bar touched");
        }
    }
};

// The app's own application class: its own URLs never reach the system.
class RoutingApplication : public UIApplication {
public:
    // The URLs kept back by openURL below, in the order they came.
    Strings routed;
    bool openURL(const std::shared_ptr<NSURL>& url) override {
        // The null check comes before the scheme is read, and a null URL goes on to the base
        // class. The scheme is compared as an optional, so a URL without one simply does not
        // match.
        if (url && url->scheme() == std::optional<std::string>("kelorusomi")) {
            routed.push_back(url->absoluteString());
            // False although the URL was taken: for this class the result does not tell a caller
            // whether anything handled the URL. The routed list does.
            return false;
        }
        return UIApplication::openURL(url);
    }
};

// Registers the class under its name. The launch is given the names as strings, and a name it
// cannot find falls back to a plain UIApplication or to no delegate.
KELO_CLASS(TestDelegate) {}
KELO_CLASS(RoutingApplication) {}

class ApplicationTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        // The list outlives each test, so it is emptied here, after the base set-up, to drop the
        // last test's entries along with any the set-up caused.
        events().clear();
    }
    // Each call makes a new application and a new delegate, and points the delegate member at the
    // new one. A test that launches twice must fetch whatever it needs from the first delegate
    // before the second launch.
    UIApplicationRef launch(const ValueDictionary& options = {}) {
        auto app = platform::launchApplication("RoutingApplication", "TestDelegate", options);
        delegate = std::dynamic_pointer_cast<TestDelegate>(app->delegate());
        return app;
    }
    std::shared_ptr<TestDelegate> delegate;
};

TEST_F(ApplicationTest, LaunchMakesTheNamedClassesAndBecomesActive) {
    // Made before the launch because the notification is posted during it; a recorder made
    // afterwards would count 0.
    kelotest::NotificationRecorder active(UIApplicationDidBecomeActiveNotification);
    auto app = launch();
    EXPECT_EQ(UIApplication::sharedApplication(), app);
    EXPECT_NE(std::dynamic_pointer_cast<RoutingApplication>(app), nullptr);
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(events(), (Strings{"didFinishLaunching", "didBecomeActive"}));
    EXPECT_EQ(app->applicationState(), UIApplicationStateActive);
    EXPECT_EQ(active.count(), 1u);
    // The delegate is the responder after the application.
    EXPECT_EQ(app->nextResponder(), delegate);
    // The chain therefore runs from the window to the application and then to the delegate.
    EXPECT_EQ(window->nextResponder(), app);
}

TEST_F(ApplicationTest, UnknownClassNamesFallBackToAPlainApplicationWithoutDelegate) {
    auto app = platform::launchApplication("NoSuchApplication", "NoSuchDelegate");
    // typeid on the object gives its exact class. A cast to UIApplication would also succeed for a
    // subclass such as RoutingApplication and prove nothing.
    EXPECT_EQ(typeid(*app), typeid(UIApplication));
    EXPECT_EQ(app->delegate(), nullptr);
    EXPECT_EQ(app->applicationState(), UIApplicationStateActive);
}

TEST_F(ApplicationTest, BackgroundAndForegroundInOrderAndTheDefaultsAreWritten) {
    auto app = launch();
    // Drops the two entries of the launch, so the lists below hold only what the later calls
    // cause.
    events().clear();
    const std::string preferences = sandboxPath("Library/Preferences");
    app->enterBackground();
    EXPECT_EQ(events(), (Strings{"willResignActive", "didEnterBackground in background"}));
    EXPECT_EQ(app->applicationState(), UIApplicationStateBackground);
    // What the delegate stored on the way out is on disk without the clock moving.
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(preferences)) {
        // The name of the preferences file is not assumed: each file in the folder is read whole
        // and searched for the raw text. This needs the store to keep strings as readable bytes.
        std::ifstream in(entry.path());
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content.find("saved on the way out") != std::string::npos) found = true;
    }
    EXPECT_TRUE(found);

    events().clear();
    // A second call while in the background must add nothing: the list below starts with
    // "willEnterForeground", with no second pair of leaving entries before it.
    app->enterBackground();  // already there
    app->enterForeground();
    EXPECT_EQ(events(), (Strings{"willEnterForeground", "didBecomeActive"}));
    events().clear();
    // Called while active, it reports only the termination, without resigning active first.
    app->terminate();
    EXPECT_EQ(events(), Strings{"willTerminate"});
}

// A screen keeps what it must as the app leaves the foreground: on resigning active (an
// interruption) and on entering the background, while its token lives.
TEST_F(ApplicationTest, LeavingTheForegroundCallsTheKeeperWhileItsTokenLives) {
    auto app = launch();
    int calls = 0;
    // The callback refers to the local counter, so the token must not outlive it. Declared after
    // the counter, the token is destroyed first.
    auto token = UIApplication_Leaving::observeLeavingForeground([&] { ++calls; });
    app->resignActive();
    EXPECT_EQ(calls, 1);
    app->becomeActive();
    app->enterBackground();
    // 1 from the earlier resignActive, 0 from becoming active and 2 from entering the background
    // while active make 3.
    EXPECT_EQ(calls, 3) << "resigns active, then enters the background";
    app->enterForeground();
    EXPECT_EQ(calls, 3);
    token.reset();
    app->enterBackground();
    EXPECT_EQ(calls, 3) << "gone with its token";
}

TEST_F(ApplicationTest, OpenURLIsRecordedThroughTheApplicationClass) {
    auto app = launch();
    auto routing = std::dynamic_pointer_cast<RoutingApplication>(app);
    // The system's record is not tied to one application, so it is emptied before the calls whose
    // order is checked.
    platform::resetSystemOpenedURLs();
    EXPECT_TRUE(app->openURL(NSURL::URLWithString("tel:4008208820")));
    EXPECT_FALSE(app->openURL(NSURL::URLWithString("kelorusomi://home")));
    EXPECT_FALSE(app->openURL(NSURL::URLWithString("baidumap://map/")));  // asked for, nothing answers
    EXPECT_FALSE(app->openURL(nullptr));
    // The record and the return value are separate matters: a URL no app answers is recorded
    // although openURL said false, while the null URL and the routed one leave no trace here.
    EXPECT_EQ(platform::systemOpenedURLs(), (Strings{"tel:4008208820", "baidumap://map/"}));
    EXPECT_EQ(routing->routed, Strings{"kelorusomi://home"});
}

TEST_F(ApplicationTest, CanOpenURLKnowsTheSystemSchemesAndScriptedOnes) {
    auto app = UIApplication::sharedApplication();
    struct Case {
        const char* url;
        bool expected;
    };
    // The last case has no scheme at all and must give false, just like an unknown scheme.
    for (const Case& c : {Case{"tel:0", true}, Case{"https://kelo.example", true}, Case{"app-settings:", true},
                          Case{"baidumap://map/", false}, Case{"iosamap://", false}, Case{"nonsense", false}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(app->canOpenURL(NSURL::URLWithString(c.url)), c.expected);
    }
    // Scripted in mixed case and asked for in lower case, so the match must not depend on the case
    // given here.
    platform::setCanOpenURLScheme("BaiduMap", true);
    EXPECT_TRUE(app->canOpenURL(NSURL::URLWithString("baidumap://map/")));
    // A scripted answer wins over the built-in list: this scheme was true in the loop above and is
    // now false.
    platform::setCanOpenURLScheme("tel", false);
    EXPECT_FALSE(app->canOpenURL(NSURL::URLWithString("tel:0")));
}

TEST_F(ApplicationTest, URLsFromOtherAppsPreferTheOptionsForm) {
    auto app = launch();
    struct Case {
        std::optional<bool> options, source, handle;
        bool expected;
        // The delegate methods expected to be called, in order; a form missing here must not have
        // been asked.
        Strings asked;
    };
    // In the second row the options form gives nullopt, so the source form is asked; its false is
    // a real answer and ends the search, and the true set for the handle form is never read. In
    // the last row all three are asked, none answers, and the result is false.
    const std::vector<Case> cases = {
        {true, false, false, true, {"openURL:options: wx://pay"}},
        {std::nullopt, false, true, false,
         {"openURL:options: wx://pay", "openURL:sourceApplication: wx://pay from com.tencent.xin"}},
        {std::nullopt, std::nullopt, true, true,
         {"openURL:options: wx://pay", "openURL:sourceApplication: wx://pay from com.tencent.xin",
          "handleOpenURL: wx://pay"}},
        {std::nullopt, std::nullopt, std::nullopt, false,
         {"openURL:options: wx://pay", "openURL:sourceApplication: wx://pay from com.tencent.xin",
          "handleOpenURL: wx://pay"}},
    };
    for (const auto& c : cases) {
        // The launch and the row before write to the same list, so it is emptied for each row.
        events().clear();
        delegate->optionsAnswer = c.options;
        delegate->sourceAnswer = c.source;
        delegate->handleAnswer = c.handle;
        EXPECT_EQ(app->openURLFromApplication(NSURL::URLWithString("wx://pay"), "com.tencent.xin"), c.expected);
        EXPECT_EQ(events(), c.asked);
    }
}

TEST_F(ApplicationTest, LaunchOptionsHandOverTheURLAndTheShortcutBeforeBecomingActive) {
    auto item = alloc<UIApplicationShortcutItem>();
    item->initWithType("com.kelorusomi.publish", "发布行程");
    ValueDictionary options;
    options.set(UIApplicationLaunchOptionsShortcutItemKey, item);
    options.set(UIApplicationLaunchOptionsURLKey, "kelorusomi://home");
    launch(options);
    // The shortcut was put into the options first, yet the URL comes out first: the launch sets
    // the order. The delegate's answers are all nullopt, so the one URL leaves three entries, and
    // the source is empty.
    EXPECT_EQ(events(), (Strings{"didFinishLaunching with options", "openURL:options: kelorusomi://home",
                                 "openURL:sourceApplication: kelorusomi://home from ", "handleOpenURL: kelorusomi://home",
                                 "shortcut com.kelorusomi.publish", "didBecomeActive"}));
    // A direct call returns the value the delegate passed to its completion, which is true here.
    EXPECT_TRUE(UIApplication::sharedApplication()->performShortcutItem(item));
}

TEST_F(ApplicationTest, LocalNotificationsReachTheDelegateOnlyWhileActive) {
    auto app = launch();
    events().clear();
    auto now = alloc<UILocalNotification>();
    now->setAlertBody("出发时间之前，我们会持续帮您寻找顺路车主！");
    app->presentLocalNotificationNow(now);
    EXPECT_TRUE(events().empty());  // the next turn
    runUntilIdle();
    EXPECT_EQ(events(), Strings{"local 出发时间之前，我们会持续帮您寻找顺路车主！"});

    events().clear();
    auto later = alloc<UILocalNotification>();
    later->setAlertBody("later");
    later->setFireDate(NSDate::dateWithTimeIntervalSinceNow(60));
    later->setApplicationIconBadgeNumber(2);
    app->scheduleLocalNotification(later);
    EXPECT_EQ(app->scheduledLocalNotifications().size(), 1u);
    app->enterBackground();
    // The clock lands exactly on the fire date, 60 seconds after scheduling, and that already
    // counts as due.
    advance(60);
    EXPECT_TRUE(app->scheduledLocalNotifications().empty());
    EXPECT_EQ(app->deliveredLocalNotifications(), std::vector<UILocalNotificationRef>{later});
    // The badge number carried by the notification becomes the application's when it is shown.
    EXPECT_EQ(app->applicationIconBadgeNumber(), 2);
    // Counted rather than compared with an empty list, because entering the background has left
    // its own entries.
    EXPECT_EQ(std::count(events().begin(), events().end(), "local later"), 0);

    app->enterForeground();
    app->setApplicationIconBadgeNumber(0);
    // Clears the notifications already shown as well as those still waiting, as the next check
    // needs.
    app->cancelAllLocalNotifications();
    EXPECT_TRUE(app->deliveredLocalNotifications().empty());
    // A cancelled one never fires.
    app->scheduleLocalNotification(later);
    // The fire date passed during the earlier advance, so the notification is already overdue when
    // scheduled again; it is cancelled before the loop gets a turn.
    app->cancelLocalNotification(later);
    advance(120);
    EXPECT_TRUE(app->deliveredLocalNotifications().empty());
}

TEST_F(ApplicationTest, AScheduledNotificationKeepsTheDateItWasScheduledFor) {
    auto app = launch();
    auto cleared = alloc<UILocalNotification>();
    cleared->setFireDate(NSDate::dateWithTimeIntervalSinceNow(30));
    auto moved = alloc<UILocalNotification>();
    moved->setFireDate(NSDate::dateWithTimeIntervalSinceNow(40));
    app->scheduleLocalNotification(cleared);
    app->scheduleLocalNotification(moved);
    app->enterBackground();  // delivered to the system's list, not the delegate
    // On a notification not yet scheduled, no date means "at once". Here the copy taken when
    // scheduling counts, so it still waits for its 30 seconds.
    cleared->setFireDate(std::nullopt);
    moved->setFireDate(NSDate::dateWithTimeIntervalSinceNow(1000));
    // 35 seconds lie between the two dates, 30 and 40, so only the first is due. The next 10 make
    // 45 and bring the second, whose new date of 1000 is ignored.
    advance(35);
    EXPECT_EQ(app->deliveredLocalNotifications(), std::vector<UILocalNotificationRef>{cleared});
    advance(10);
    EXPECT_EQ(app->deliveredLocalNotifications(), (std::vector<UILocalNotificationRef>{cleared, moved}));
    EXPECT_TRUE(app->scheduledLocalNotifications().empty());
}

TEST_F(ApplicationTest, RemoteRegistrationAnswersOnTheNextTurn) {
    auto app = launch();
    events().clear();
    app->registerForRemoteNotifications();
    // The flag follows the answer, not the request, so it stays false until the loop has run.
    EXPECT_FALSE(app->isRegisteredForRemoteNotifications());
    runUntilIdle();
    EXPECT_TRUE(app->isRegisteredForRemoteNotifications());
    EXPECT_EQ(events(), Strings{"token 32"});

    // The push service's answer is scripted before the application of a run exists.
    UIApplication::sharedApplication()->setRemoteNotificationRegistrationResult(NSData::fromString("abc"));
    // The token was set through the previous application. The new one still receives it, so the
    // setting cannot live in the application object.
    app = launch();
    events().clear();
    app->registerForRemoteNotifications();
    runUntilIdle();
    EXPECT_EQ(events(), Strings{"token 3"});

    app->setRemoteNotificationRegistrationResult(std::nullopt, NSError::errorWithDomain("push", 3010));
    app->registerForRemoteNotifications();
    runUntilIdle();
    // The earlier success had set the flag, so a failed registration must also take it back.
    EXPECT_FALSE(app->isRegisteredForRemoteNotifications());
    // The list was not cleared between the two registrations, so the first token's entry still
    // stands in front.
    EXPECT_EQ(events(), (Strings{"token 3", "registration failed 3010"}));
}

TEST_F(ApplicationTest, TheUnscriptedTokenIsTheInstallsOwn) {
    // One run of the app: launch, register, let the answer arrive. It reads the new delegate's
    // token, so it gives nullopt if none came and cannot return one left from an earlier run.
    auto tokenOfThisRun = [this] {
        auto app = launch();
        app->registerForRemoteNotifications();
        runUntilIdle();
        return delegate->lastToken;
    };
    const auto first = tokenOfThisRun();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->length(), 32u);
    // The next launch of the same install gets it again.
    platform::Singleton<UIDevice>::reset();
    EXPECT_EQ(tokenOfThisRun(), first);
    // Another install on the same machine (its own device area) gets another one: two apps
    // side by side must not share a token, or the pushes of one reach the other.
    platform::settings().deviceAreaRoot += "-other";
    // A UIDevice already made could still hold what belongs to the old area, so it is dropped
    // after the root changes and before the next launch.
    platform::Singleton<UIDevice>::reset();
    const auto other = tokenOfThisRun();
    ASSERT_TRUE(other);
    EXPECT_EQ(other->length(), 32u);
    EXPECT_NE(other, first);
}

TEST_F(ApplicationTest, StatusBarFollowsTheSettingsAndItsTouchesReachTheDelegate) {
    auto app = launch();
    EXPECT_EQ(app->statusBarFrame(), CGRectMake(0, 0, 375, 20));
    // The height is read from the settings at each call, so the frame changes from 20 to 40
    // without a new launch.
    platform::settings().statusBarHeight = 40;
    EXPECT_EQ(app->statusBarFrame(), CGRectMake(0, 0, 375, 40));
    platform::settings().statusBarHeight = 20;
    app->setStatusBarStyle(UIStatusBarStyleLightContent, true);
    EXPECT_EQ(app->statusBarStyle(), UIStatusBarStyleLightContent);

    // A height of 10 lies inside the 20 point bar, so the status bar's window gets the touch.
    // Unhandled there, it passes through the application to the delegate.
    fingers.tap(CGPointMake(100, 10));
    EXPECT_EQ(events().back(), "status bar touched");
    EXPECT_EQ(app->windows(), std::vector<std::shared_ptr<UIWindow>>{window});

    app->setStatusBarHidden(true, UIStatusBarAnimationFade);
    // Checked without moving the clock: even with a fade, the frame is zero as soon as the call
    // returns.
    EXPECT_EQ(app->statusBarFrame(), CGRectZero);
    EXPECT_TRUE(app->statusBarWindow()->isHidden());
}

TEST_F(ApplicationTest, NetworkActivityIndicatorFollowsTheRequestsUnderWay) {
    auto app = UIApplication::sharedApplication();
    EXPECT_FALSE(app->isNetworkActivityIndicatorVisible());
    // The indicator follows a count, not a switch: 2 requests less 1 leave it on, and it goes off
    // at 0. The calls must balance, or the count would leak beyond this test.
    platform::NetworkActivity::increment();
    platform::NetworkActivity::increment();
    EXPECT_TRUE(app->isNetworkActivityIndicatorVisible());
    platform::NetworkActivity::decrement();
    EXPECT_TRUE(app->isNetworkActivityIndicatorVisible());
    platform::NetworkActivity::decrement();
    EXPECT_FALSE(app->isNetworkActivityIndicatorVisible());
}

TEST_F(ApplicationTest, MainStoryboardGivesTheDelegatesWindow) {
    // A bundle of its own whose settings name the main storyboard.
    const std::string bundle = dataRoot() + "/bundle";
    std::filesystem::create_directories(bundle);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the launch reads it.
    std::ofstream(bundle + "/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>UIMainStoryboardFile</key><string>Main</string></dict></plist>\n";
    platform::settings().resourcesRoot = bundle;
    auto log = std::make_shared<kelotest::CallbackLog>();
    // Must be registered before the launch, which looks it up by the name in Info.plist. The
    // scene's lambda holds its own reference to the log.
    platform::registerStoryboard("Main").scene("root", [log] { return kelotest::RecordingViewController::make("Root", log); })
        .initialScene("root");
    launch();
    // Removed before the first ASSERT, which leaves the test on failure and would otherwise keep
    // the storyboard registered for later tests.
    platform::unregisterStoryboard("Main");
    ASSERT_NE(delegate->window(), nullptr);
    EXPECT_TRUE(delegate->window()->isKeyWindow());
    EXPECT_EQ(std::dynamic_pointer_cast<UIViewController>(delegate->window()->rootViewController())->title(), "Root");
    // The root controller has fully appeared by the time the launch returns, with no turn of the
    // loop needed.
    EXPECT_EQ(log->texts(), (Strings{"Root.viewDidLoad", "Root.viewWillAppear", "Root.viewDidAppear"}));
}

// A small window of the app's own above the main one (a floating button): listed among the
// windows, its root controller on screen, touches inside it its own, the key window unchanged.
class TouchRecorder : public UIView {
public:
    int touches = 0;
    // Does not call the base, so a touch ends here and is not passed up the responder chain.
    void touchesBegan(const UITouchSet&, const UIEventRef&) override { ++touches; }
};

TEST_F(ApplicationTest, ASecondWindowFloatsAboveTheMainOne) {
    auto app = launch();
    // Covers the whole main window, so a tap the floating window does not take is counted here.
    auto mainTouches = addView<TouchRecorder>(window->bounds());
    auto log = std::make_shared<kelotest::CallbackLog>();
    auto button = kelotest::RecordingViewController::make("Publish", log);
    auto floating = alloc<UIWindow>();
    floating->initWithFrame(CGRectMake(300, 560, 60, 60));
    // One level above normal, so it lies over the main window because of its level and not because
    // it was made later.
    floating->setWindowLevel(UIWindowLevelNormal + 1);
    floating->setRootViewController(button);
    auto buttonTouches = addView<TouchRecorder>(floating->bounds(), floating);
    // Shown by unhiding alone, which does not make it the key window; the main window must still
    // be key below.
    floating->setHidden(false);
    commit();

    EXPECT_EQ(app->windows(), (std::vector<std::shared_ptr<UIWindow>>{window, floating}));
    EXPECT_EQ(app->keyWindow(), window);
    EXPECT_EQ(button->appearState(), UIViewController::AppearState::Appeared);
    // The centre of the floating window: 300 + 60 / 2 = 330 and 560 + 60 / 2 = 590.
    fingers.tap(CGPointMake(330, 590));
    EXPECT_EQ(buttonTouches->touches, 1);
    EXPECT_EQ(mainTouches->touches, 0);
    fingers.tap(CGPointMake(100, 300));
    EXPECT_EQ(mainTouches->touches, 1);

    floating->setHidden(true);
    // The same point as the first tap. A hidden window takes no touches, so this one falls through
    // to the main window, whose count goes from 1 to 2 while the button's stays at 1.
    fingers.tap(CGPointMake(330, 590));
    EXPECT_EQ(buttonTouches->touches, 1);
    EXPECT_EQ(mainTouches->touches, 2);
    EXPECT_EQ(app->keyWindow(), window);
}

}  // namespace
