// The application delegate: the launch order, the push tags and alias with their retries,
// the device token and the device information, custom messages, URLs from other apps,
// shortcuts, and the background and foreground.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

#include "chat/legacy/MessageGetControl.h"
#include "chat/store/ChatReceivedJournal.h"
#include "chat/store/ChatReceivedReplies.h"
#include "chat/store/MessageInfo.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "core/api/KLServerConfig.h"
#include "core/location/KLLocationService.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLHomeInfo.h"
#include "core/session/KLUser.h"
#include "core/session/PushNotificationCenter.h"
#include "core/store/DataControlCenter.h"
#include "core/util/KLLogPacker.h"
#include "home/KLLaunchImageController.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/logging/ConsoleLogger.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/values/NSData.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/map/BMKLocationService.h"
#include "platform/services/outside/BestpaySDK.h"
#include "platform/services/outside/WXApi.h"
#include "platform/services/push/PushService.h"
#include "platform/services/system/ServiceJournal.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "ratings/KLUserManager.h"
#include "app/start/AppDelegate.h"
#include "shell/app/KLApplication.h"
#include "shell/app/KLRootNavigation.h"
#include "app/start/KLRootTabController.h"
#include "app/push/KLNotificationManager.h"
#include "social/publish/KLPostUtil.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/UIDriverTest.h"
#include "tests/support/VirtualClockTest.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

class AppDelegateTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        // Not the first run: the launch page shows (and leaves) unless a test says otherwise.
        NSUserDefaults::standardUserDefaults()->setObject(Value("4.4.0"), "WELCOME_VERSION");
    }
    std::shared_ptr<AppDelegate> start(const ValueDictionary& options = {}) {
        app = launch("KLApplication", "AppDelegate", options);
        ui.runUntilIdle();
        return std::dynamic_pointer_cast<AppDelegate>(app->delegate());
    }
    std::shared_ptr<KLBaseNavigationController> rootNavigation() const {
        auto key = UIWindow::keyWindow();
        return key ? std::dynamic_pointer_cast<KLBaseNavigationController>(key->rootViewController()) : nullptr;
    }
    static long indexOf(const std::vector<std::string>& names, const std::string& name, long from = 0) {
        auto it = std::find(names.begin() + from, names.end(), name);
        return it == names.end() ? -1 : static_cast<long>(it - names.begin());
    }
    UIApplicationRef app;
};

TEST_F(AppDelegateTest, TheLaunchRunsInItsOrderOnADevice) {
    auto delegate = start();
    ASSERT_TRUE(delegate);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLApplication>(app));
    EXPECT_TRUE(std::dynamic_pointer_cast<KLLogPacker>(platform::log::ConsoleLogger::sharedInstance()->logFormatter()));

    // The window: the navigation controller over the root tabs, the launch page on top.
    auto navigation = rootNavigation();
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLRootTabController>(navigation->viewControllers()[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<KLLaunchImageController>(navigation->topViewController()));
    EXPECT_EQ(delegate->window()->backgroundColor(), UIColor::whiteColor());

    const std::vector<std::string> names = platform::ServiceJournal::shared()->names();
    const long firstWechat = indexOf(names, "wechat.registerApp");
    const long types = indexOf(names, "push.registerTypes");
    const long setup = indexOf(names, "push.setup");
    const long analytics = indexOf(names, "analytics.start");
    const long ping = indexOf(names, "analytics.trackingPing");
    const long second = indexOf(names, "analytics2.start");
    const long secondWechat = indexOf(names, "wechat.registerApp", firstWechat + 1);
    ASSERT_GE(firstWechat, 0) << ::testing::PrintToString(names);
    EXPECT_LT(firstWechat, types);
    EXPECT_LT(types, setup);
    EXPECT_LT(setup, analytics);
    EXPECT_LT(analytics, ping);
    EXPECT_LT(ping, second);
    EXPECT_LT(second, secondWechat);
    EXPECT_EQ(WXApi::registrationCount(), 2);
    EXPECT_EQ(PushHub::registeredTypes(), 7u);
    EXPECT_EQ(PushHub::appKey().size(), 24u);
    EXPECT_EQ(UsageAnalytics::primary()->reportPolicy(), 6);
    EXPECT_EQ(UsageAnalytics::primary()->channel(), std::nullopt);
    EXPECT_EQ(UsageAnalytics::primary()->appVersion(), "4.4.0");
    EXPECT_EQ(UsageAnalytics::secondary()->appKey().size(), 10u);
    EXPECT_EQ(UsageAnalytics::primary()->events(), std::vector<std::string>{"app_wakeup"});
    // The ping is recorded, never sent: nothing but the device name and two identifiers.
    ASSERT_EQ(UsageAnalytics::primary()->trackingPings().size(), 1u);
    EXPECT_EQ(UsageAnalytics::primary()->trackingPings()[0].deviceName, platform::settings().deviceName);

    // The token the system handed over is kept as the description's hex digits.
    auto kept = PushNotificationCenter::deviceToken();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 64u);
    EXPECT_TRUE(PushService::isLoggedIn());

    // The launch page leaves by itself after its display.
    ui.advance(3.6);
    ui.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// A launched app talks to the test's own peers only, never to the fixed ports of the bundle's
// simulator environment, where any other program may answer.
TEST_F(AppDelegateTest, TheLaunchedAppReachesOnlyTheTestsOwnServers) {
    kelotest::HttpPeer peer;
    peer.route("*", ".*", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    peer.start();
    pointServersAt(peer.baseURL());
    ASSERT_TRUE(start());
    EXPECT_EQ(KLServerConfig::ApiHost(), peer.url("/"));
    EXPECT_EQ(KLServerConfig::WebHost(), peer.baseURL());
    auto asked = [&](const std::string& path) {
        for (const auto& request : peer.requests())
            if (request.path == path) return true;
        return false;
    };
    // The push feed's poll (at the API address) and the dispatch endpoint's question.
    EXPECT_TRUE(runUntil([&] { return asked("/push/poll") && asked("/app/api_ips2/"); }, 30))
        << peer.requestCount() << " requests";
}

TEST_F(AppDelegateTest, TheSimulatorRegistersForNoPushes) {
    platform::settings().deviceModel = "iPhone Simulator";
    auto delegate = start();
    ASSERT_TRUE(delegate);
    EXPECT_FALSE(app->isRegisteredForRemoteNotifications());
    EXPECT_FALSE(PushHub::isSetUp());
    for (const std::string& name : platform::ServiceJournal::shared()->names()) EXPECT_NE(name.rfind("push.", 0), 0u) << name;
    delegate->applicationDidRegisterForRemoteNotificationsWithDeviceToken(app, NSData::fromString("abcd"));
    EXPECT_EQ(PushNotificationCenter::deviceToken(), std::nullopt);
    // Pushes and custom messages do nothing either.
    delegate->applicationDidReceiveRemoteNotification(app, {{"e", Value("1;102")}});
    EXPECT_TRUE(KLNotificationManager::defaultManager()->handled().empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<KLRootTabController>(rootNavigation()->viewControllers()[0]));
}

TEST_F(AppDelegateTest, TheAliasAndTagFollowTheSession) {
    struct Case {
        const char* cid;
        const char* environment;
        const char* alias;
    };
    const Case cases[] = {
        {"12-34-56", "test", "A123456"},     {"12-34-56", "online", "123456"}, {"12-34-56", "preonline", "123456"},
        {"12-34-56", "simulator", "A123456"}, {"--", "online", ""},            {"1001", "test", "A1001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cid) + " " + c.environment);
        EXPECT_EQ(AppDelegate::aliasForCid(c.cid, c.environment), c.alias);
    }

    auto delegate = start();
    ASSERT_TRUE(delegate);
    ASSERT_FALSE(PushService::registrationID().empty());
    auto lastCall = [] { return PushHub::tagCalls().back(); };
    // A fresh install that never logged in.
    const std::size_t before = PushHub::tagCalls().size();
    delegate->syncPushTagsAndAlias();
    ASSERT_EQ(PushHub::tagCalls().size(), before + 1);
    EXPECT_EQ(lastCall().tags, std::optional<PushService::TagSet>({"kelo"}));
    EXPECT_EQ(lastCall().alias, std::optional<std::string>(""));
    // Logged in (the session change itself synchronises).
    KLAuth::saveSession("12-34-56", "t0k3n");
    EXPECT_EQ(lastCall().tags, std::optional<PushService::TagSet>({"kelo_LOGIN"}));
    EXPECT_EQ(lastCall().alias, std::optional<std::string>("A123456"));  // the simulator environment
    // Logged out with a remembered login.
    KLAuth::logoutCompletion([](const std::optional<std::string>&) {});
    EXPECT_EQ(lastCall().tags, std::optional<PushService::TagSet>({"kelo_LOGOUT"}));
    EXPECT_EQ(lastCall().alias, std::optional<std::string>(""));
}

TEST_F(AppDelegateTest, FailedTagsAreRetriedFourTimesInARunAndAliasesPerSync) {
    auto delegate = start();
    ASSERT_TRUE(delegate);
    ui.runUntilIdle();
    const std::size_t base = PushHub::tagCalls().size();
    auto user = alloc<UserInfoEntity>();
    user->cid = "1001";
    GlobalObj::showCurrentUser(user);

    auto countAlone = [](std::size_t from, long& tags, long& aliases) {
        const auto calls = PushHub::tagCalls();
        tags = aliases = 0;
        for (std::size_t i = from; i < calls.size(); ++i) {
            if (calls[i].tags && !calls[i].alias) ++tags;
            if (calls[i].alias && !calls[i].tags) ++aliases;
        }
    };
    long tagAlone = 0, aliasAlone = 0;
    // Every answer fails. The launch's successful report counted once already, so the tags
    // are sent alone three more times in this run; each alias report of this synchronisation
    // is retried as well.
    PushHub::scriptTagResults(std::vector<int>(60, 6002));
    delegate->syncPushTagsAndAlias();
    ui.runUntilIdle();
    countAlone(base + 1, tagAlone, aliasAlone);
    EXPECT_EQ(tagAlone, 3);
    EXPECT_EQ(aliasAlone, 4);
    const auto calls = PushHub::tagCalls();
    for (std::size_t i = base + 1; i < calls.size(); ++i) {
        const auto& call = calls[i];
        if (call.tags) {
            EXPECT_EQ(*call.tags, PushService::TagSet({"kelo"}));  // the record has a cid
        }
        if (call.alias && !call.tags) {
            EXPECT_EQ(*call.alias, "A1001");
        }
    }

    // The tag counter is spent for the run: a failed combined answer now ends at once.
    std::size_t from = PushHub::tagCalls().size();
    delegate->syncPushTagsAndAlias();
    ui.runUntilIdle();
    countAlone(from + 1, tagAlone, aliasAlone);
    EXPECT_EQ(tagAlone, 0);
    EXPECT_EQ(aliasAlone, 0);

    // Alias reports alone: at most four retries per synchronisation, with the record's cid.
    for (int round = 0; round < 2; ++round) {
        delegate->syncPushTagsAndAlias();  // resets the alias counter
        ui.runUntilIdle();
        from = PushHub::tagCalls().size();
        delegate->tagsAliasCallback(6002, std::nullopt, std::string("A1001"));
        ui.runUntilIdle();
        countAlone(from, tagAlone, aliasAlone);
        EXPECT_EQ(aliasAlone, 4);
        EXPECT_EQ(PushHub::tagCalls().back().alias, std::optional<std::string>("A1001"));
    }

    // A tag success ends the callback even when it also reports an alias.
    const std::size_t third = PushHub::tagCalls().size();
    delegate->tagsAliasCallback(0, PushService::TagSet{"kelo_LOGIN"}, std::string("A1001"));
    ui.runUntilIdle();
    EXPECT_EQ(PushHub::tagCalls().size(), third);
    // Without a cid the retried tag set is empty and the alias is empty.
    GlobalObj::showCurrentUser(nullptr);
    delegate->tagsAliasCallback(6002, std::nullopt, std::string("x"));
    ui.runUntilIdle();
}

TEST_F(AppDelegateTest, TheTokenTextAndTheDeviceInformation) {
    NSData token(std::vector<std::uint8_t>{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f});
    EXPECT_EQ(AppDelegate::deviceTokenText(token), "0a1b2c3d4e5f");
    EXPECT_EQ(AppDelegate::deviceTokenText(NSData()), "");

    start();
    PushNotificationCenter::saveDeviceToken("0a1b2c3d4e5f");
    ValueDictionary form = AppDelegate::deviceInfoForm();
    EXPECT_EQ(form["device_type"].stringValue(), std::optional<std::string>("1"));
    EXPECT_EQ(form["trigger_source"].stringValue(), std::optional<std::string>("app_launch"));
    EXPECT_EQ(form["ios_push_devicetoken"].stringValue(), std::optional<std::string>("0a1b2c3d4e5f"));
    EXPECT_EQ(form["jpush_push_devicetoken"].stringValue(), std::optional<std::string>(PushService::registrationID()));
    EXPECT_FALSE(form.contains("user_cid"));
    KLAuth::saveSession("1001", "t");
    EXPECT_EQ(AppDelegate::deviceInfoForm()["user_cid"].stringValue(), std::optional<std::string>("1001"));
    PushNotificationCenter::removeDeviceToken();
    EXPECT_FALSE(AppDelegate::deviceInfoForm().contains("ios_push_devicetoken"));
}

TEST_F(AppDelegateTest, CustomMessagesWhileLoggedInReachTheRouterAndRefreshTheChannel) {
    start();
    kelotest::NotificationRecorder flags(kChannelMessageFlagNotification);
    kelotest::NotificationRecorder channelRequests(DATA_CONTROL_SEN_NOTIFICATION);
    const ValueDictionary refresh{{"content", Value("新消息")},
                                  {"extras", Value(ValueDictionary{{"needRefresh", Value("1")}, {"sender", Value("2002")}})}};
    // Logged out: nothing.
    ASSERT_TRUE(PushHub::deliverCustomMessage(refresh));
    EXPECT_TRUE(KLNotificationManager::defaultManager()->handled().empty());

    KLAuth::saveSession("1001", "t");
    auto user = alloc<UserInfoEntity>();
    user->cid = "1001";
    GlobalObj::showCurrentUser(user);
    ASSERT_TRUE(PushHub::deliverCustomMessage(refresh));
    ASSERT_EQ(KLNotificationManager::defaultManager()->handled().size(), 1u);
    EXPECT_EQ(KLNotificationManager::defaultManager()->handled()[0].kind, "receive");
    EXPECT_EQ(PushHub::handledNotifications().size(), 1u);
    ASSERT_EQ(flags.count(), 1u);
    EXPECT_EQ(flags.last()->userInfo()["sender"].stringValue(), std::optional<std::string>("2002"));
    EXPECT_EQ(channelRequests.count(), 1u);

    // "needRefresh" other than 1 (or as a number of another value) fetches nothing more.
    for (const Value& value : {Value("0"), Value(2), Value("abc")}) {
        PushHub::deliverCustomMessage({{"extras", Value(ValueDictionary{{"needRefresh", value}})}});
    }
    EXPECT_EQ(flags.count(), 1u);
    EXPECT_EQ(KLNotificationManager::defaultManager()->handled().size(), 4u);
}

TEST_F(AppDelegateTest, TappedAndLocalNotifications) {
    auto delegate = start();
    // Tapped from the background: opened by the router, handed to the service.
    app->resignActive();
    app->enterBackground();
    PushHub::deliverRemoteNotification({{"e", Value("8812;102")}});
    ASSERT_TRUE(PushHub::tapNotification());
    auto handled = KLNotificationManager::defaultManager()->handled();
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].kind, "open");
    // The delegate and the order handler both hand an order notification to the service.
    EXPECT_EQ(PushHub::handledNotifications().size(), 2u);
    // Received while active: only handed to the service.
    PushHub::deliverRemoteNotification({{"e", Value("8812;1")}});
    EXPECT_EQ(KLNotificationManager::defaultManager()->handled().size(), 1u);
    EXPECT_EQ(PushHub::handledNotifications().size(), 3u);

    auto local = alloc<UILocalNotification>();
    local->setAlertBody("x");
    delegate->applicationDidReceiveLocalNotification(app, local);
    EXPECT_EQ(KLNotificationManager::defaultManager()->handled().back().kind, "local");
    const auto names = platform::ServiceJournal::shared()->names();
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
              (std::vector<std::string>{"push.deleteLocalNotification", "push.clearAllLocalNotifications"}));
}

TEST_F(AppDelegateTest, URLsFromOtherApps) {
    start();
    ui.advance(3.6);
    ui.settle();
    auto navigation = rootNavigation();
    // The wallet's scheme: its SDK first, then the share front; a screen presented on the
    // navigation controller is dismissed first.
    auto presented = alloc<KLBaseController>();
    presented->init();
    navigation->presentViewController(presented, false);
    ui.settle();
    ASSERT_EQ(navigation->presentedViewController(), presented);
    EXPECT_TRUE(ui.openURLFromApp("ezfkelo://pay?resultStatus=00", "com.chinatelecom.bestpayclient"));
    ui.settle();
    EXPECT_EQ(BestpaySDK::processedCount(), 1);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    // The chat app's callback reaches its SDK.
    const std::string wechat = WXApi::registeredAppId() + "://pay/?errCode=0";
    EXPECT_TRUE(ui.openURLFromApp(wechat, "com.tencent.xin"));
    EXPECT_EQ(platform::ServiceJournal::shared()->names().back(), "wechat.handleOpenURL");

    // The app's own home: back to the tabs, taken.
    auto screen = alloc<KLBaseController>();
    screen->init();
    navigation->pushViewController(screen, false);
    ui.settle();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(ui.openURLFromApp("kelorusomi://home", "com.apple.mobilesafari"));
    ui.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(AppDelegateTest, ShortcutsPopToTheTabsAndAlwaysComplete) {
    auto delegate = start();
    ui.advance(3.6);
    ui.settle();
    auto navigation = rootNavigation();
    auto screen = alloc<KLBaseController>();
    screen->init();
    navigation->pushViewController(screen, false);
    struct Case {
        std::optional<std::string> action;
        std::size_t stack;
    };
    for (const Case& c : {Case{std::nullopt, 2}, Case{std::string("kelorusomi://home"), 1}}) {
        auto item = alloc<UIMutableApplicationShortcutItem>();
        ValueDictionary info;
        if (c.action) info.set("action", Value(*c.action));
        item->initWithType("com.kelorusomi.x", "x", {}, nullptr, info);
        bool completed = false;
        delegate->applicationPerformActionForShortcutItemCompletionHandler(app, item, [&](bool ok) { completed = ok; });
        ui.settle();
        EXPECT_TRUE(completed);
        EXPECT_EQ(navigation->viewControllers().size(), c.stack);
    }
}

TEST_F(AppDelegateTest, BackgroundReminderAndForeground) {
    struct Case {
        bool waiting;
        bool routes;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {true, false, std::string("出发时间之前，我们会持续帮您寻找顺路车主！")},
        {true, true, std::string("出发时间之前，我们会持续帮您寻找顺路车主！")},
        {false, true, std::string("出发时间之前，我们会持续帮您寻找顺路乘客！")},
        {false, false, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AppDelegate::localPushText(c.waiting, c.routes), c.text);
    auto home = KLHomeInfo::sharedInfo();

    start();
    home->setHasWaitingOrder(true);
    kelotest::NotificationRecorder back(kAppBackNotification);
    UsageAnalytics::primary()->clearReports();
    ui.background();
    auto fixes = KLLocationService::defaultService()->mapLocationService();
    if (fixes) {
        EXPECT_FALSE(fixes->isRunning());
    }
    EXPECT_FALSE(KLLocationService::defaultService()->restartTimer());
    ASSERT_EQ(app->deliveredLocalNotifications().size(), 1u);
    EXPECT_EQ(app->deliveredLocalNotifications()[0]->alertBody(), "出发时间之前，我们会持续帮您寻找顺路车主！");
    app->setApplicationIconBadgeNumber(5);
    KLAuth::saveSession("1001", "t");
    ui.foreground();
    if (fixes) {
        EXPECT_TRUE(fixes->isRunning());
    }
    EXPECT_EQ(app->applicationIconBadgeNumber(), 0);
    EXPECT_TRUE(app->scheduledLocalNotifications().empty());
    EXPECT_EQ(UsageAnalytics::primary()->events(), std::vector<std::string>{"app_wakeup"});
    EXPECT_EQ(back.count(), 1u);
}

TEST_F(AppDelegateTest, ResigningActiveStoresTheUserAgain) {
    start();
    // The launch's failed requests toast in a window over the status bar: let them land and
    // their toasts end before the taps (a loaded machine delivers them late).
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    ui.advance(3.6);
    ui.settle();
    // A touch on the status bar tells the lists to scroll to their top.
    kelotest::NotificationRecorder touches(kStatusBarTouchBeginNotification);
    fingers.tap(CGPointMake(100, 10));
    EXPECT_EQ(touches.count(), 1u);
    fingers.tap(CGPointMake(100, 300));
    EXPECT_EQ(touches.count(), 1u);
    // Resigning active stores the current user again (the record survives as it was).
    KLAuth::saveSession("1001", "t");
    KLUser::currentUser()->refreshWithEntities({{"cid", Value("1001")}, {"name", Value("张三")}});
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("__user_info_cache");
    app->resignActive();
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey("__user_info_cache").isNil());
    EXPECT_EQ(GlobalObj::userInfoEntity()->name, "张三");
}

TEST_F(AppDelegateTest, KLApplicationOffersItsOwnURLsToTheRouterFirst) {
    start();
    ui.advance(3.6);
    ui.settle();
    platform::resetSystemOpenedURLs();
    EXPECT_FALSE(app->openURL(NSURL::URLWithString("kelorusomi://home")));
    EXPECT_TRUE(platform::systemOpenedURLs().empty());
    EXPECT_TRUE(app->openURL(NSURL::URLWithString("app-settings:")));
    EXPECT_EQ(platform::systemOpenedURLs(), std::vector<std::string>{"app-settings:"});
}

// A chat reply the last run left whole in the journal is stored from the session's start (a
// launch with a session, or the login of one launched without), though no chat screen opens.
TEST_F(AppDelegateTest, ChatRepliesTheLastRunLeftAreStoredWhenTheSessionStarts) {
    const std::string key = "1001_u1";
    auto leftFiles = [] {
        return NSFileManager::defaultManager()->contentsOfDirectoryAtPath(ChatReceivedJournal::folder()).value_or(
            std::vector<std::string>{}).size();
    };
    // Read straight from the file: opening the store through the app would take the journal up.
    auto storedRows = [&key] {
        auto db = platform::SQLiteDatabase::open(
            NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName));
        auto rows = db ? db->query("SELECT count(*) AS n FROM MessageInfo WHERE msgKey = ?", {Value(key)}) : std::nullopt;
        return rows && !rows->empty() ? (*rows)[0]["n"].integerValue() : -1;
    };
    for (const bool loggedInAtLaunch : {true, false}) {
        SCOPED_TRACE(loggedInAtLaunch);
        auto reply = ChatReceivedJournal::newReply(key, "u1", 1);
        std::ofstream(reply.path, std::ios::binary)
            << reply.head << R"({"code":0,"msg_list":[{"message":"留下的","msg_type":1,"timestamp":"20160727100000"}]})";
        platform::resetAllSingletons();
        if (loggedInAtLaunch) KLAuth::saveSession("1001", "t");
        else KLAuth::logoutCompletion(nullptr);
        start();
        if (!loggedInAtLaunch) {
            ui.advance(3.6);
            ui.settle();
            EXPECT_EQ(leftFiles(), 1u) << "no session, nobody's messages yet";
            KLAuth::saveSession("1001", "t");
        }
        ASSERT_TRUE(runUntil([&] { return leftFiles() == 0 && ChatReceivedReplies::shared()->idle(); }));
        EXPECT_EQ(storedRows(), loggedInAtLaunch ? 1 : 2);
    }
}

}  // namespace
