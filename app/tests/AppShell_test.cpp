// The launcher and welcome pages, the first and second run, the root tabs, the global
// settings, and the home-screen shortcuts with the shared active order.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "chat/store/KLRecentChat.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "core/session/PushNotificationCenter.h"
#include "home/KLLaunchImageController.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/ScriptRunner.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "profile/editor/KLNameGenderController.h"
#include "app/start/AppDelegate.h"
#include "app/start/KLApplicationLauncher.h"
#include "shell/app/KLApplicationShortcuts.h"
#include "app/start/KLRootTabController.h"
#include "shell/app/KLWelcomeController.h"
#include "shell/links/KLOrderEntry.h"
#include "app/push/KLNotificationManager.h"
#include "shell/session/KLAccountFlow.h"
#include "shell/session/KLReddotInfo.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

// Adds to the UI driver fixture the root navigation of the running app, a runner for driver
// scripts and a signed-in user. Tests either start the whole app with launch() or put a plain
// navigation into the window and drive single controllers there.
class AppShellTest : public kelotest::UIDriverTest {
protected:
    // Gives null both when there is no key window and when its root is some other controller, so
    // callers assert the result before they use it. It looks the window up on each call, which
    // lets a test ask again after a second launch.
    std::shared_ptr<KLBaseNavigationController> rootNavigation() const {
        auto key = UIWindow::keyWindow();
        return key ? std::dynamic_pointer_cast<KLBaseNavigationController>(key->rootViewController()) : nullptr;
    }
    // Runs driver commands against the fixture's own ui, so scripted taps and the C++ checks see
    // the same screen. The ASSERT leaves only this helper: a text that does not parse is recorded
    // as a failure, but the calling test goes on.
    void script(const std::string& name, const std::string& text) {
        auto parsed = platform::parseScript(text, name);
        ASSERT_TRUE(parsed.script) << parsed.error;
        std::ostringstream out, err;
        platform::ScriptRunner runner(ui, out, err);
        EXPECT_EQ(runner.run(*parsed.script), platform::kScriptPassed) << err.str() << out.str();
    }
    // Yields a whole script command with its line break, so it can be joined between other
    // commands without further separators.
    static std::string shot(const std::string& file) { return "shot " + kelotest::testOutputPath("shell", file) + "\n"; }
    // Signs in user 1001 and fills the cached user from the given fields. The cid is set on a copy
    // and last, so it matches the saved session even if the record brought its own, and the
    // caller's record stays as it was.
    static void logIn(const ValueDictionary& record) {
        KLAuth::saveSession("1001", "t0k3n");
        ValueDictionary full = record;
        full.set("cid", Value("1001"));
        KLUser::currentUser()->refreshWithEntities(full);
    }
};

// ---- Launcher ---------------------------------------------------------------------------------

TEST_F(AppShellTest, TheWelcomeVersionAndTheLaunchOptionsChooseTheFirstPage) {
    struct Stored {
        const char* name;
        Value value;
        bool welcome;
    };
    // The limit is 4.4.0, compared number by number: as plain text "4.10.0" would sort before
    // "4.4.0" and wrongly bring the welcome back. A value that is no version text counts as never
    // welcomed, so the number 5 shows the page although "5.0" does not.
    const Stored stored[] = {
        {"absent", Value(), true},          {"4.3.9", Value("4.3.9"), true},  {"4.3.10", Value("4.3.10"), true},
        {"4.4.0", Value("4.4.0"), false},   {"4.10.0", Value("4.10.0"), false}, {"5.0", Value("5.0"), false},
        {"junk", Value("abc"), true},       {"a number", Value(5), true},     {"empty", Value(""), true},
    };
    enum class Opened { Plain, ByURL, ByPush };
    for (const Stored& s : stored) {
        // Nine stored values times three ways of opening make 27 launches in one test body, hence
        // the resets at the start of each pass.
        for (Opened opened : {Opened::Plain, Opened::ByURL, Opened::ByPush}) {
            SCOPED_TRACE(std::string(s.name) + " / " + std::to_string(static_cast<int>(opened)));
            kelotest::resetRunLoopState();
            // The manager keeps the pushes it handled. Left over from an earlier pass, they would
            // upset the checks for an empty list and for exactly one entry below.
            platform::Singleton<KLNotificationManager>::reset();
            auto defaults = NSUserDefaults::standardUserDefaults();
            // Written on every pass, because a pass that shows the welcome leaves "4.4.0" behind
            // and the next one would then skip it.
            defaults->setObject(s.value, kWelcomeVersionKey);
            ValueDictionary options;
            if (opened == Opened::ByURL) options.set(UIApplicationLaunchOptionsURLKey, Value("kelorusomi://home"));
            if (opened == Opened::ByPush) options.set(UIApplicationLaunchOptionsRemoteNotificationKey, Value(ValueDictionary{{"e", Value("8812;102")}}));
            auto navigation = kelotest::makePlainNavigation();
            window->setRootViewController(navigation);
            KLApplicationLauncher::sharedLauncher()->launchWithOptionKeyWindow(options, window);

            // The plain navigation begins with one root page, so a size of 2 means the launcher
            // pushed exactly one page and a size of 1 means it pushed none.
            const auto& stack = navigation->viewControllers();
            const auto& handled = KLNotificationManager::defaultManager()->handled();
            if (s.welcome) {
                ASSERT_EQ(stack.size(), 2u);
                EXPECT_TRUE(std::dynamic_pointer_cast<KLWelcomeController>(stack.back()));
                EXPECT_TRUE(handled.empty()) << "a tapped launch push is dropped while the welcome shows";
            } else if (opened == Opened::Plain) {
                ASSERT_EQ(stack.size(), 2u);
                EXPECT_TRUE(std::dynamic_pointer_cast<KLLaunchImageController>(stack.back()));
            } else if (opened == Opened::ByURL) {
                // A launch by link gets neither the welcome nor the launch image: the stack stays
                // at its root, and nothing reaches the notification manager.
                EXPECT_EQ(stack.size(), 1u);
                EXPECT_TRUE(handled.empty());
            } else {
                // The tapped order push lands on the passenger's order page.
                EXPECT_EQ(handled.size(), 1u);
                ASSERT_EQ(stack.size(), 2u);
                auto page = std::dynamic_pointer_cast<KLOrderEntry>(stack.back());
                ASSERT_TRUE(page);
                // The ride id is the part of the push's "e" text before the semicolon: "8812;102"
                // gives "8812".
                EXPECT_EQ(page->rid(), "8812");
                EXPECT_EQ(page->role(), 1);
            }
            const Value after = defaults->objectForKey(kWelcomeVersionKey);
            // Showing the welcome stores "4.4.0" at launch already, before the user has left the
            // page. Without the welcome the stored value is not touched, so "5.0" is not lowered
            // to "4.4.0".
            EXPECT_EQ(after, s.welcome ? Value("4.4.0") : s.value);
        }
    }
}

TEST_F(AppShellTest, ThePageDotFollowsTheOffsetByTruncation) {
    struct Case {
        CGFloat x, width;
        long page;
    };
    // The page is offset / width cut towards zero: 374.9 / 375 is just under 1 and gives 0, 700 /
    // 375 is about 1.87 and gives 1. A pull to the left of the first page, -20 / 375, must give 0,
    // where rounding down would give -1. A width of 0 gives page 0 instead of a division by zero.
    const Case cases[] = {{0, 375, 0}, {187.5, 375, 0}, {374.9, 375, 0}, {375, 375, 1}, {700, 375, 1}, {-20, 375, 0}, {100, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(KLWelcomeController::pageForOffset(c.x, c.width), c.page) << c.x;
}

TEST_F(AppShellTest, TheFirstRunWelcomesAndTheSecondShowsTheLaunchPage) {
    // Both runs sit in one test because the second depends on what the first leaves in the user
    // defaults: the stored welcome version is what turns the second start to the launch page.
    auto app = launch("KLApplication", "AppDelegate");
    ui.settle();
    auto navigation = rootNavigation();
    ASSERT_TRUE(navigation);
    auto welcome = std::dynamic_pointer_cast<KLWelcomeController>(navigation->topViewController());
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->pageCount(), 2);
    EXPECT_EQ(welcome->welcomePage()->numberOfPages(), 2);
    EXPECT_FALSE(welcome->welcomePage()->isHidden());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    // The first page shows its drawn artwork over the whole screen.
    auto firstPage = std::dynamic_pointer_cast<UIImageView>(ui.find(ViewQuery::matching([](const UIView& view) {
        // The search visits views of every class, and an image view may hold no picture, so the
        // cast and the image are both checked before the name is read.
        auto image = dynamic_cast<const UIImageView*>(&view);
        return image && image->image() && image->image()->resourceName() == "welcomepages1";
    })));
    ASSERT_TRUE(firstPage);
    EXPECT_FALSE(firstPage->image()->isPlaceholder());
    EXPECT_EQ(firstPage->frame().size, window->bounds().size);
    // A drag that stops between the pages keeps the first dot; a full page moves it.
    script("welcome", "expect \"跳过\"\nexpect \"立即体验\"\n" + shot("first-run-welcome.png") +
                          "drag \"立即体验\" -150 0 0.5\nsettle\n");
    EXPECT_EQ(welcome->welcomePage()->currentPage(), 0);
    // The offset is set directly and the end-of-scroll callback is called by hand, so the result
    // does not depend on how far a simulated drag coasts. 375 / 375 gives page 1, which moves the
    // dot.
    welcome->welcomeCollection()->setContentOffset(CGPointMake(375, 0));
    welcome->scrollViewDidEndDecelerating(welcome->welcomeCollection());
    EXPECT_EQ(welcome->welcomePage()->currentPage(), 1);
    script("skip", "tap \"跳过\"\nsettle\nexpectnot \"跳过\"\nexpect \"拼车\"\nexpect \"结伴\"\nexpect \"发现\"\nexpect \"消息\"\n"
                   "expect \"我的\"\n" + shot("first-run-tabs.png"));
    // Skipping takes the welcome off the stack instead of covering it: the tabs are the only
    // controller left, so no back gesture can return to the welcome.
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    auto tabs = std::dynamic_pointer_cast<KLRootTabController>(navigation->topViewController());
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->viewControllers().size(), 5u);
    EXPECT_EQ(tabs->viewControllers()[2]->tabBarItem()->title(), "发现");
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey(kWelcomeVersionKey), Value("4.4.0"));

    // The next run, from the same data: the launch page, gone after its display.
    app->terminate();
    // The launcher is a singleton and would carry the first run's state into the second. Dropping
    // it after terminate() makes the next launch start like a new process, while the user defaults
    // stay as they are.
    platform::Singleton<KLApplicationLauncher>::reset();
    launch("KLApplication", "AppDelegate");
    ui.runUntilIdle();
    // The variable still holds the first run's controller, so it has to be fetched again from the
    // new key window.
    navigation = rootNavigation();
    ASSERT_TRUE(navigation);
    // The launch page removes itself after a while, so it and its picture are checked here, before
    // the script below waits out its 3.6 seconds.
    auto launchPage = std::dynamic_pointer_cast<KLLaunchImageController>(navigation->topViewController());
    ASSERT_TRUE(launchPage);
    // The launch image is the drawn artwork, filling the page.
    auto picture = std::dynamic_pointer_cast<UIImageView>(ui.find(ViewQuery::matching([](const UIView& view) {
        auto image = dynamic_cast<const UIImageView*>(&view);
        return image && image->image() && image->image()->resourceName() == "launch_image";
    })));
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->image()->isPlaceholder());
    // The frame is compared with the bounds of the page's content view, so the picture must begin
    // at the origin and have the same size; a matching size alone would not pass.
    EXPECT_EQ(picture->frame(), launchPage->contentView()->bounds());
    // No server answers here: the launch image alone, gone at its limit.
    script("launch", "expect id \"launchImageView\"\n" + shot("second-run-launch.png") +
                         "wait 3.6\nsettle\nexpectnot id \"launchImageView\"\n" + shot("second-run-tabs.png"));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// ---- Root tabs --------------------------------------------------------------------------------

TEST_F(AppShellTest, TheMessageBadgeShowsCountsUpToNinetyNine) {
    struct Case {
        long total;
        std::string badge;
    };
    // 99 is the last count written as a number; 100 and 250 both become three dots, which keeps
    // the badge narrow. The result is optional so that "no badge" stays distinct from a text.
    for (const Case& c : {Case{7, "7"}, Case{1, "1"}, Case{99, "99"}, Case{100, "···"}, Case{250, "···"}}) {
        EXPECT_EQ(KLRootTabController::messageBadge(c.total), std::optional<std::string>(c.badge));
    }
    EXPECT_EQ(KLRootTabController::discoveryAddress(), "http://127.0.0.1:9022/app/discovery/");
}

TEST_F(AppShellTest, EachRootTabShowsItsPictureGreyAndOrangeWhenChosen) {
    auto navigation = kelotest::makePlainNavigation();
    auto tabs = KLRootTabController::make();
    navigation->setViewControllers({tabs}, false);
    window->setRootViewController(navigation);
    ui.settle();
    struct Tab {
        const char* title;
        const char* image;
    };
    // The rows stand in tab order and are matched by index. Only the grey name is listed, since
    // the chosen picture has the same name with a suffix: "b1_bottom_home" goes with
    // "b1_bottom_home_orange".
    const Tab rows[] = {{"拼车", "b1_bottom_home"},
                        {"结伴", "b1_bottom_companion"},
                        {"发现", "b1_bottom_discovery"},
                        {"消息", "b1_bottom_message"},
                        {"我的", "b1_bottom_of_my"}};
    const auto& items = tabs->viewControllers();
    // A hard stop, because the loop runs over the controllers and reads the table with the same
    // index: a sixth tab would read past its end.
    ASSERT_EQ(items.size(), std::size(rows));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(rows[i].title);
        auto item = items[i]->tabBarItem();
        EXPECT_EQ(item->title(), rows[i].title);
        ASSERT_TRUE(item->image());
        ASSERT_TRUE(item->selectedImage());
        EXPECT_EQ(item->image()->resourceName(), rows[i].image);
        EXPECT_EQ(item->selectedImage()->resourceName(), std::string(rows[i].image) + "_orange");
        // A right resource name is not enough: the picture behind it must be real artwork in both
        // states.
        EXPECT_FALSE(item->image()->isPlaceholder());
        EXPECT_FALSE(item->selectedImage()->isPlaceholder());
    }
    // Index 3 is the message tab, so the screenshot shows one orange picture beside four grey
    // ones.
    tabs->setSelectedIndex(3);
    ui.settle();
    check(ui.screenshot(kelotest::testOutputPath("shell", "root-tabs-messages.png")));
}

TEST_F(AppShellTest, TabsFollowTheBadgeModelAndLogTheirEvents) {
    // Name and gender are both given on purpose. Without them the tabs present the name form, and
    // while it is up no badge is set, so every badge check below would fail.
    logIn({{"name", Value("张三")}, {"gender", Value(1)}});
    auto navigation = kelotest::makePlainNavigation();
    auto tabs = KLRootTabController::make();
    navigation->setViewControllers({tabs}, false);
    window->setRootViewController(navigation);
    ui.settle();
    const auto& items = tabs->viewControllers();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[3]->tabBarItem()->badgeValue(), std::nullopt);

    auto info = KLReddotInfo::shareInfo();
    // The message badge adds up four sources: 2 system messages, 1 private message, 3 chat
    // messages and 1 friend request give the "7" expected below.
    info->setSystemMessage({{"content", Value("a")}});
    info->setSystemMessage({{"content", Value("b")}});
    info->setPrivateMessage({{"content", Value("c")}});
    // The chat push carries the name inside its text: what stands before the full-width colon
    // becomes the friend's nickname, and the "sender" in the extras is the id under which the
    // recent chat is then found.
    for (int i = 0; i < 3; ++i) info->setChatMessage({{"content", Value("李四：你好")}, {"extras", Value(ValueDictionary{{"sender", Value("2002")}})}});
    info->setFriendAddCount(1);
    EXPECT_EQ(items[3]->tabBarItem()->badgeValue(), std::optional<std::string>("7"));
    EXPECT_EQ(KLRecentChatManager::recentChatWithFriend("2002")->friendNickName(), "李四");
    info->setMaterialEdit(true);
    EXPECT_EQ(items[4]->tabBarItem()->badgeValue(), std::optional<std::string>("new"));
    // Every source has to be emptied before the badge goes. At a total of zero the badge value is
    // absent, not "0".
    info->cleanSystemMessage();
    info->cleanPrivateMessage();
    info->cleanAllUnreadChatMessages();
    info->setFriendAddCount(0);
    info->setMaterialEdit(false);
    EXPECT_EQ(items[3]->tabBarItem()->badgeValue(), std::nullopt);
    EXPECT_EQ(items[4]->tabBarItem()->badgeValue(), std::nullopt);

    // Picking tabs: one event each; the companion tab clears the post-list dot.
    info->setShowPostList(true);
    // Clears what was logged while the tabs were being set up, so that the event list compared
    // below holds the five picks and nothing else.
    UsageAnalytics::primary()->clearReports();
    // The events come out in the order of the picks: index 1, the companion tab, logs
    // "all_together" and also clears the dot set above, and index 0 comes last with "all_home".
    for (std::size_t i : {1u, 2u, 3u, 4u, 0u}) tabs->userSelectedViewController(items[i]);
    EXPECT_EQ(UsageAnalytics::primary()->events(),
              (std::vector<std::string>{"all_together", "all_discover", "all_message", "all_me", "all_home"}));
    EXPECT_FALSE(info->showPostList());

    // Swipe-back only above the tabs; badges stop while the tabs are covered.
    auto swipe = navigation->interactivePopGestureRecognizer();
    // With the tabs as the only controller there is nothing to pop, so the gesture is refused.
    // After the push below the same recognizer is allowed to begin.
    EXPECT_EQ(tabs->gestureRecognizerShouldBegin(swipe), std::optional<bool>(false));
    auto screen = alloc<KLBaseController>();
    screen->init();
    navigation->pushViewController(screen, false);
    ui.settle();
    EXPECT_EQ(tabs->gestureRecognizerShouldBegin(swipe), std::optional<bool>(true));
    EXPECT_TRUE(tabs->isDisappear());
    // A count of 3 would show as "3" on visible tabs. While another screen covers them the model
    // still takes the count, but the badge stays empty.
    info->setFriendAddCount(3);
    EXPECT_EQ(items[3]->tabBarItem()->badgeValue(), std::nullopt);
}

TEST_F(AppShellTest, AUserWithoutNameOrGenderGetsTheFormEachTime) {
    // One of the two fields is not enough: a record with a name and no gender still brings the
    // form.
    logIn({{"name", Value("张三")}});  // no gender
    auto navigation = kelotest::makePlainNavigation();
    auto tabs = KLRootTabController::make();
    navigation->setViewControllers({tabs}, false);
    window->setRootViewController(navigation);
    ui.settle();
    auto form = tabs->presentedViewController();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->storyboardIdentifier(), "nameGenderWraper");
    // The count reaches the badge model as usual, but the tabs leave the badge unset while the
    // form is over them.
    KLReddotInfo::shareInfo()->setFriendAddCount(2);
    EXPECT_EQ(tabs->viewControllers()[3]->tabBarItem()->badgeValue(), std::nullopt) << "no badges meanwhile";
}

// The form follows a login flow that leaves an unnamed user signed in (a sign-up left by the
// edge swipe is not one: it logs out), and comes back on every appearance of the tabs until the
// record has both a name and a gender.
TEST_F(AppShellTest, TheFormComesAfterTheLoginFlowAndOnEveryAppearanceUntilSaved) {
    auto navigation = kelotest::makePlainNavigation();
    auto tabs = KLRootTabController::make();
    navigation->setViewControllers({tabs}, false);
    window->setRootViewController(navigation);
    ui.settle();
    EXPECT_EQ(tabs->presentedViewController(), nullptr) << "nobody logged in";

    auto flow = KLAccountFlow::instantiateLoginFlow();
    ASSERT_TRUE(flow);
    navigation->presentViewController(flow, true);
    ui.settle();
    // The user has to be signed in while the flow is still up: dismissing it makes the tabs appear
    // again, and that appearance is when they look at the record. With only a cid in it, both name
    // and gender are absent and the form follows.
    logIn({});
    flow->dismissViewControllerAnimated(true);
    ui.settle();
    auto form = std::dynamic_pointer_cast<UINavigationController>(tabs->presentedViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->storyboardIdentifier(), "nameGenderWraper");
    EXPECT_TRUE(std::dynamic_pointer_cast<KLNameGenderController>(form->topViewController()));
    EXPECT_TRUE(ui.find(ViewQuery::text("设置昵称")));
    check(ui.screenshot(kelotest::testOutputPath("shell", "name_gender_after_login.png")));

    // Gone without a save (a screen over the tabs, then back): here again.
    form->dismissViewControllerAnimated(false);
    ui.settle();
    ASSERT_TRUE(tabs->presentedViewController());
    // The first form is still held by the local pointer, so the second cannot have been given its
    // address, and unequal pointers do mean a new controller.
    EXPECT_NE(tabs->presentedViewController(), form) << "a new form each time";

    // Named and with a gender: no more form.
    KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"cid", Value("1001")}, {"name", Value("张三")}, {"gender", Value(1)}});
    tabs->presentedViewController()->dismissViewControllerAnimated(false);
    ui.settle();
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
}

// ---- Global settings ---------------------------------------------------------------------------

TEST_F(AppShellTest, GlobalSettingsKeepTheirValues) {
    // The device token: nil / "simulatorToken" before one arrives.
    EXPECT_EQ(PushNotificationCenter::deviceToken(), std::nullopt);
    EXPECT_EQ(GlobalObj::deviceToken(), "simulatorToken");
    for (const Value& stored : {Value("")}) {
        NSUserDefaults::standardUserDefaults()->setObject(stored, "deviceToken");
        EXPECT_EQ(GlobalObj::deviceToken(), "simulatorToken");
    }
    PushNotificationCenter::saveDeviceToken("0a1b2c");
    EXPECT_EQ(PushNotificationCenter::deviceToken(), std::optional<std::string>("0a1b2c"));
    EXPECT_EQ(GlobalObj::deviceToken(), "0a1b2c");
    PushNotificationCenter::removeDeviceToken();
    EXPECT_EQ(PushNotificationCenter::deviceToken(), std::nullopt);

    // The flags: the stored value until set once in the run, then the remembered one.
    struct Flag {
        const char* key;
        bool (*get)();
        void (*set)(bool);
    };
    for (const Flag& f : {Flag{"saveFlowMode", GlobalObj::getSaveFlowStatus, GlobalObj::setSaveFlowStatus},
                          Flag{"pushSetting", GlobalObj::getPushSwitchStatus, GlobalObj::setPushSwitchStatus}}) {
        SCOPED_TRACE(f.key);
        auto defaults = NSUserDefaults::standardUserDefaults();
        // Reading must not fix the value: after this false the stored true still shows. Only the
        // setter makes the run remember, and it writes through to the defaults as well. From then
        // on a stored true is ignored and the getter keeps answering false, so the order of these
        // steps matters.
        EXPECT_FALSE(f.get());
        defaults->setObject(Value(true), f.key);
        EXPECT_TRUE(f.get());
        f.set(false);
        EXPECT_EQ(defaults->objectForKey(f.key), Value(false));
        defaults->setObject(Value(true), f.key);  // written by other means
        EXPECT_FALSE(f.get());
    }
    EXPECT_FALSE(GlobalObj::getCarOwnerRole());
    EXPECT_EQ(GlobalObj::nearbyMatchCount(), 0);
    GlobalObj::setCarOwnerRole(true);
    GlobalObj::setNearbyMatchCount(4);
    EXPECT_TRUE(GlobalObj::getCarOwnerRole());
    EXPECT_EQ(GlobalObj::nearbyMatchCount(), 4);
    EXPECT_TRUE(GlobalObj::getVersionUpdateTime().isNil());
    GlobalObj::setVersionUpdateTime(Value(1700000000));
    EXPECT_EQ(GlobalObj::getVersionUpdateTime(), Value(1700000000));
}

TEST_F(AppShellTest, TheUserRecordIsTheCurrentUsersCompactObject) {
    logIn({{"name", Value("张三")}});
    auto record = GlobalObj::userInfoEntity();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->cid, "1001");
    // Setting merges into the cached user, stored again.
    auto changed = GlobalObj::userInfoEntity();
    changed->name = "王五";
    GlobalObj::setUserInfoEntity(changed);
    EXPECT_EQ(KLUser::currentUser()->valueForKey("name"), Value("王五"));
    // Setting null is no way to clear the user: the name from the step before is still there
    // afterwards.
    GlobalObj::setUserInfoEntity(nullptr);
    EXPECT_EQ(GlobalObj::userInfoEntity()->name, "王五");
    // After logout the record has no cid.
    KLAuth::logoutCompletion(nullptr);
    auto after = GlobalObj::userInfoEntity();
    EXPECT_TRUE(!after || after->cid.empty());
}

// ---- Shortcuts and the active order --------------------------------------------------------------

std::string shortcutsTime(double secondsFromNow) {
    return NSDate_Stringfied::stringWithFormatter(NSDate::dateWithTimeIntervalSinceNow(secondsFromNow), "yyyyMMddHHmmss");
}

ValueDictionary shortcutsOrder(const char* id, const std::string& start, const char* status = "replied") {
    // The price serves no shortcut. It is there so that a test can show it is left out of the app
    // group's record.
    return {{"id", Value(id)}, {"plan_start_time", Value(start)}, {"status", Value(status)}, {"price", Value(20)}};
}

std::vector<std::string> shortcutsTitles() {
    std::vector<std::string> titles;
    for (const auto& item : UIApplication::sharedApplication()->shortcutItems()) titles.push_back(item->localizedTitle());
    return titles;
}

std::string shortcutsAction(std::size_t index) {
    const auto& items = UIApplication::sharedApplication()->shortcutItems();
    // An index past the end, or an item without an action, gives an empty text, so a wrong number
    // of items shows up as a failed comparison and not as a read out of range.
    return index < items.size() ? items[index]->userInfo()["action"].stringValue().value_or("") : std::string();
}

TEST_F(AppShellTest, TheActiveOrderIsTheOneThatStartsFirst) {
    auto shortcuts = KLApplicationShortcuts::userShortcuts();
    struct Step {
        const char* name;
        std::optional<ValueDictionary> order;
        int role;
        const char* activeId;  // nullptr: none
        int activeRole;
    };
    // The rows run on one object, each starting from the state the row before left, so their order
    // is part of the test. Order 1 at 18:00 holds against order 2 at 19:00 and gives way to order
    // 3 at 17:00. Order 3 then returns in the other role with 20:00 and still replaces itself, as
    // the id is the same. Within one role the newest order wins whatever its start. Nil clears
    // only in the active role, and the role number itself stays.
    const Step steps[] = {
        {"first passenger order", shortcutsOrder("1", "20300101180000"), 1, "1", 1},
        {"a later driver order stays out", shortcutsOrder("2", "20300101190000"), 2, "1", 1},
        {"an earlier driver order replaces it", shortcutsOrder("3", "20300101170000"), 2, "3", 2},
        {"the same order of the other role", shortcutsOrder("3", "20300101200000"), 1, "3", 1},
        {"an unreadable start never replaces", shortcutsOrder("4", "soon"), 2, "3", 1},
        {"nil in another role changes nothing", std::nullopt, 2, "3", 1},
        {"nil in the same role forgets", std::nullopt, 1, nullptr, 1},
        {"without an active order anything is taken", shortcutsOrder("5", "junk"), 2, "5", 2},
        {"an order of the same role replaces", shortcutsOrder("6", "20300101235959"), 2, "6", 2},
        {"a readable order replaces an unreadable active one", shortcutsOrder("7", "20300101120000"), 1, "7", 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (std::string(s.name) == "a readable order replaces an unreadable active one") {
            // The row before leaves order 6 with a readable 23:59:59, against which 12:00 would
            // win by time alone. Order 8 has the same role and so takes its place with an
            // unreadable start, which is the case the row is about.
            shortcuts->setActiveOrder(shortcutsOrder("8", "junk"), 2);
        }
        shortcuts->setActiveOrder(s.order, s.role);
        if (s.activeId) {
            ASSERT_TRUE(shortcuts->activeOrder());
            EXPECT_EQ((*shortcuts->activeOrder())["id"], Value(s.activeId));
        } else {
            EXPECT_FALSE(shortcuts->activeOrder());
        }
        EXPECT_EQ(shortcuts->activeRole(), s.activeRole);
    }
}

TEST_F(AppShellTest, QuickActionsAndTheAppGroupRecord) {
    auto shortcuts = KLApplicationShortcuts::userShortcuts();
    // Opens the app group's suite anew for every read, so the checks look at what was stored for
    // the group and not at an object kept from before.
    auto group = [] { return alloc<NSUserDefaults>()->initWithSuiteName(KLUser::appGroupSuiteName()); };
    EXPECT_EQ(KLUser::appGroupSuiteName(), "group.com.kelorusomi.kelo");

    // A certified driver without an order: the two driver items, nearby first.
    logIn({{"driverinfo", Value(ValueDictionary{{"havecarphoto", Value(3)}})}});
    shortcuts->reloadShortcutItems();
    EXPECT_EQ(shortcutsTitles(), (std::vector<std::string>{"附近接单", "搜索订单"}));
    EXPECT_EQ(shortcutsAction(0), "kelorusomi://orderlist?selectedIndex=2");
    EXPECT_EQ(shortcutsAction(1), "kelorusomi://search?type=8");
    EXPECT_EQ(UIApplication::sharedApplication()->shortcutItems()[0]->type(), "com.kelorusomi.orderlist");
    EXPECT_EQ(UIApplication::sharedApplication()->shortcutItems()[0]->icon()->templateImageName(), "icon_3dtouch_nearby");
    EXPECT_TRUE(group()->objectForKey(kShortcutsOrderGroupKey).isNil());

    // A passenger's waiting order in two hours; then grabbed.
    KLUser::currentUser()->refreshWithEntities({{"driverinfo", Value(ValueDictionary{{"havecarphoto", Value(1)}})}});
    // The status picks the link: "new" opens the waiting page with the ride id, while "replied",
    // set further down for the same order, opens the order page with role and id.
    shortcuts->setActiveOrder(shortcutsOrder("88", shortcutsTime(7200), "new"), 1);
    shortcuts->reloadShortcutItems();
    EXPECT_EQ(shortcutsTitles(), std::vector<std::string>{"最新订单"});
    EXPECT_EQ(shortcutsAction(0), "kelorusomi://waiting?rideID=88");
    const Value stored = group()->objectForKey(kShortcutsOrderGroupKey);
    ASSERT_TRUE(stored.dictionary());
    EXPECT_EQ(stored.dictionary()->size(), 3u) << "only id, start time and status";
    EXPECT_FALSE(stored.dictionary()->contains("price"));
    shortcuts->setActiveOrder(shortcutsOrder("88", shortcutsTime(7200), "replied"), 1);
    shortcuts->reloadShortcutItems();
    EXPECT_EQ(shortcutsAction(0), "kelorusomi://order?role=1&rid=88");

    struct Case {
        const char* name;
        std::string start;
        bool item;
    };
    // An order stays for an hour after its start: 3540 seconds past still gives an item, 3660 does
    // not. The last start has the right 14 digits, but month 13 and hour 25, so it cannot be read
    // and is treated like an expired one.
    const Case cases[] = {
        {"started 59 minutes ago", shortcutsTime(-59 * 60), true},
        {"started 61 minutes ago", shortcutsTime(-61 * 60), false},
        {"an unreadable start", "20301301250000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the slot first, using the active role because nil in another role is ignored.
        // Otherwise the unreadable start of the last case could not replace an order already
        // there, and the case would test the wrong one.
        shortcuts->setActiveOrder(std::nullopt, shortcuts->activeRole());
        shortcuts->setActiveOrder(shortcutsOrder("90", c.start), 2);
        shortcuts->reloadShortcutItems();
        EXPECT_EQ(shortcutsTitles().size(), c.item ? 1u : 0u);
        // The reload also forgets an order that is over: the item, the active order and the app
        // group's record go together or stay together.
        EXPECT_EQ(shortcuts->activeOrder().has_value(), c.item);
        EXPECT_EQ(group()->objectForKey(kShortcutsOrderGroupKey).isNil(), !c.item);
        if (c.item) {
            EXPECT_EQ(shortcutsAction(0), "kelorusomi://order?role=2&rid=90");
        }
    }

    // iOS 8: only the app group's record; iOS 7: nothing at all.
    UIApplication::sharedApplication()->setShortcutItems({});
    shortcuts->setActiveOrder(shortcutsOrder("91", shortcutsTime(600)), 2);
    platform::settings().foundationVersionNumber = 1140.11;
    shortcuts->reloadShortcutItems();
    EXPECT_TRUE(shortcutsTitles().empty());
    EXPECT_TRUE(group()->objectForKey(kShortcutsOrderGroupKey).dictionary());
    // The order is forgotten before the iOS 7 reload on purpose. A reload that did its work would
    // now remove the app group's record, so finding order 91 still there shows that it did
    // nothing.
    shortcuts->setActiveOrder(std::nullopt, 2);
    platform::settings().foundationVersionNumber = 1047.20;
    shortcuts->reloadShortcutItems();
    EXPECT_TRUE(group()->objectForKey(kShortcutsOrderGroupKey).dictionary()) << "left as it was";
}

}  // namespace
