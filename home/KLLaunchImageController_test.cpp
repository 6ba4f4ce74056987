// The launch page's timelines: the startup page chosen by shape with its countdown, the bound
// without a reply, each splash outcome (also off the main thread, also none at all), a reply
// after the end, and a screen over the page that is never popped.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/api/KLHttpClient.h"
#include "home/KLLaunchImageController.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/services/analytics/SplashAd.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CALayer.h"
#include "shell/routing/KLWebViewController.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/UIDriverTest.h"

namespace {

// The page that fits a 375 x 667 screen comes second on purpose of the checks below: index 1 can't
// be confused with the fallback to index 0. There is no show_time, so the default display time
// applies.
constexpr const char* kTwoPages =
    R"({"code":0,"startupPages":[{"id":1,"page_url":"http://127.0.0.1:1/a.png","link_url":"http://127.0.0.1:1/one","width":640,"height":1136},)"
    R"({"id":2,"page_url":"http://127.0.0.1:1/b.png","link_url":"http://127.0.0.1:1/two","width":750,"height":1334}]})";

// Gives each test a scripted server, a clean splash outcome and a navigation stack to look at. The
// splash outcome and URL loading are process-wide, so they are reset both before and after a test
// to keep one from leaking into the next.
class KLLaunchImageControllerTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
        // The time given with the record lies 1e8 seconds ahead, far beyond what the tests advance
        // the clock by.
        KLHttpClient::setHostRecord(peer.hostAndPort(), platform::Clock::wallTime() + 1e8);
        SplashAd::resetOutcome();
    }
    void TearDown() override {
        SplashAd::resetOutcome();
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }
    // The root tabs' stand-in with the launch page pushed over it, its reply handled.
    std::shared_ptr<KLLaunchImageController> launchPage(bool waitForReply = true) {
        auto root = alloc<UIViewController>();
        navigation = alloc<UINavigationController>();
        navigation->initWithRootViewController(root);
        window->setRootViewController(navigation);
        auto page = std::dynamic_pointer_cast<KLLaunchImageController>(
            UIStoryboard::storyboardWithName("LaunchImage", nullptr)->instantiateInitialViewController());
        // Pushed without animation, as time-based checks count from here and a transition would
        // blur them.
        navigation->pushViewController(page, false);
        ui.runUntilIdle();
        if (waitForReply) {
            // Seeing the request doesn't show that its reply was handled, so a second wait
            // follows.
            EXPECT_TRUE(runUntil([&] { return !peer.requestsTo("/V3/User/getStartupPageUrl").empty(); }));
        }
        if (waitForReply) {
            // A handled reply shows in one of two ways: the skip button becomes visible for a
            // startup page, or a splash object exists after the hand-over. The button itself is
            // null until the view has loaded, hence the first test.
            EXPECT_TRUE(runUntil([&] { return page->skipButton() && (!page->skipButton()->isHidden() || page->splash()); }));
        }
        return page;
    }
    // Searches the whole stack by identity, since a page covered by another screen is still on it
    // though not on top.
    bool onStack(const std::shared_ptr<UIViewController>& page) const {
        for (const auto& c : navigation->viewControllers()) {
            if (c == page) return true;
        }
        return false;
    }

    kelotest::ScriptedPeer peer;
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(KLLaunchImageControllerTest, ThePageThatFitsTheScreenWithItsCountdown) {
    const Value reply = Value::fromJson(Json::parse(kTwoPages));
    const ValueArray pages = *reply["startupPages"].array();
    EXPECT_EQ(KLLaunchImageController::chooseStartupPage(pages, CGSizeMake(375, 667)), 1u) << "750x1334 has the screen's shape";
    EXPECT_EQ(KLLaunchImageController::chooseStartupPage(pages, CGSizeMake(320, 568)), 0u);
    // 414 / 896 is about 0.462, which neither page has.
    EXPECT_EQ(KLLaunchImageController::chooseStartupPage(pages, CGSizeMake(414, 896)), 0u) << "no match: the first";

    struct Row {
        const char* what;
        std::string body;
        double seconds;  // the display
    };
    // The second row inserts at index 1, just behind the opening brace, which gives
    // {"show_time":1000,"code":0 and so on. It checks that milliseconds from the server become 1
    // second.
    const Row rows[] = {
        {"without show_time", kTwoPages, 3.5},
        {"a second", std::string(kTwoPages).insert(1, R"("show_time":1000,)"), 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        peer.answer("/V3/User/getStartupPageUrl", 200, row.body);
        auto page = launchPage();
        ASSERT_FALSE(page->skipButton()->isHidden());
        EXPECT_EQ(page->adURL(), "http://127.0.0.1:1/two");
        ASSERT_TRUE(page->ring());
        auto countdown = std::dynamic_pointer_cast<CABasicAnimation>(page->ring()->animationForKey("countdoown"));
        ASSERT_TRUE(countdown);
        EXPECT_DOUBLE_EQ(countdown->duration(), row.seconds);
        // Brackets the end within 0.01 seconds on either side: for 3.5 the page must be there at
        // 3.49 and gone at 3.51.
        advance(row.seconds - 0.01);
        EXPECT_TRUE(onStack(page));
        advance(0.02);
        EXPECT_FALSE(onStack(page));
    }
}

TEST_F(KLLaunchImageControllerTest, WithoutAReplyThePageEndsAtItsLimit) {
    kelotest::SilentPeer silent;
    // Replaces the record made in SetUp(), so the request goes to a peer that does not answer.
    KLHttpClient::setHostRecord("127.0.0.1:" + std::to_string(silent.port()), platform::Clock::wallTime() + 1e8);
    // Must not wait for a reply: the button stays hidden and no splash object appears, so the
    // second wait in launchPage() could not be met.
    auto page = launchPage(false);
    advance(kLaunchImageDisplaySeconds - 0.01);
    EXPECT_TRUE(onStack(page));
    advance(0.02);
    EXPECT_FALSE(onStack(page));
}

TEST_F(KLLaunchImageControllerTest, EachSplashOutcome) {
    struct Row {
        const char* outcome;
        double endsAt;  // seconds after the hand-over
        bool clicked;
    };
    // The expected ends follow from whichever comes first. A failure at 1 gives 1 + 2 = 3, no
    // answer gives 2 + 3.5 = 5.5, and an ad presented for 9 seconds is cut to the same 5.5 because
    // the page doesn't wait for it. The click row also needs the click to be reported before the
    // page ends, as a later one would be dropped.
    const Row rows[] = {
        {"present 3", 3, false},
        {"fail 1", 1 + kLaunchSplashFailureDelay, false},
        {"fail-offmain 1", 1 + kLaunchSplashFailureDelay, false},
        {"click 1", 1, true},
        {"none", kLaunchSplashFetchDelay + kLaunchImageDisplaySeconds, false},
        {"present 9", kLaunchSplashFetchDelay + kLaunchImageDisplaySeconds, false},
    };
    // An empty list is what sends the page to the splash service.
    peer.answer("/V3/User/getStartupPageUrl", 200, R"({"code":0,"startupPages":[]})");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.outcome);
        SplashAd::setOutcome(*SplashAd::parseOutcome(row.outcome));
        // Cleared for each row, so the click count below belongs to this row alone.
        UsageAnalytics::primary()->clearReports();
        auto page = launchPage();
        ASSERT_TRUE(page->splash()) << "no startup page: the splash service takes over";
        EXPECT_EQ(page->splash()->appId(), "1105344611");
        EXPECT_TRUE(page->skipButton()->isHidden());
        advance(row.endsAt - 0.01);
        ASSERT_TRUE(kelotest::runUntilLoadsLanded());
        EXPECT_TRUE(onStack(page));
        advance(0.02);
        // Time alone may not be enough here: a callback from another thread reaches the page
        // through the main queue, which has to be given turns to run.
        runUntil([&] { return !onStack(page); });
        EXPECT_FALSE(onStack(page));
        const auto events = UsageAnalytics::primary()->events();
        EXPECT_EQ(std::count(events.begin(), events.end(), "all_splash_click"), row.clicked ? 1 : 0);
        // Outlasts the longest scripted outcome, 9 seconds, so no callback of this row falls into
        // the next one.
        advance(10);
    }
}

TEST_F(KLLaunchImageControllerTest, EndsOnceAndNeverPopsAScreenAboveIt) {
    // Skipped before the reply: the reply, when it comes, does nothing.
    peer.answer("/V3/User/getStartupPageUrl", 200, R"({"code":0,"startupPages":[]})");
    // Built by hand because launchPage() runs the loop until idle, and the skip has to come before
    // the loop turns.
    auto root = alloc<UIViewController>();
    navigation = alloc<UINavigationController>();
    navigation->initWithRootViewController(root);
    window->setRootViewController(navigation);
    auto page = std::dynamic_pointer_cast<KLLaunchImageController>(
        UIStoryboard::storyboardWithName("LaunchImage", nullptr)->instantiateInitialViewController());
    navigation->pushViewController(page, false);
    // The page asks as its view loads; skipped before the run loop turns, no reply can be in.
    page->view();
    page->skip();
    EXPECT_FALSE(onStack(page));
    ASSERT_TRUE(runUntil([&] { return !peer.requestsTo("/V3/User/getStartupPageUrl").empty(); }));
    // Waits until the reply is in; otherwise the missing splash object would prove nothing but
    // that it had not arrived yet.
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_FALSE(page->splash()) << "a late reply hands over to nothing";

    // A screen pushed over the page stays when the page ends.
    peer.answer("/V3/User/getStartupPageUrl", 200, kTwoPages);
    page = launchPage();
    auto above = alloc<UIViewController>();
    navigation->pushViewController(above, false);
    // 3.6 seconds, just past the default display of 3.5.
    advance(kLaunchImageDisplaySeconds + 0.1);
    EXPECT_EQ(navigation->topViewController(), above);
    EXPECT_FALSE(onStack(page));
    // The root and the screen above remain, so the page alone was removed.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

TEST_F(KLLaunchImageControllerTest, TheSkipCornerAndTheLink) {
    peer.answer("/V3/User/getStartupPageUrl", 200, kTwoPages);
    auto page = launchPage();
    // On a 375-point screen the button ends at x = 355, so this point misses it and tests the
    // corner handled in touchesEnded(), which reaches down to y = 100.
    ui.tap(CGPointMake(360, 60));  // the top-right corner skips, link or not
    ui.settle();
    EXPECT_FALSE(onStack(page));
    EXPECT_EQ(UsageAnalytics::primary()->events().back(), "all_launchimage_skip");

    page = launchPage();
    // Well outside the corner, so the touch counts as a tap on the page's link.
    ui.tap(CGPointMake(180, 400));
    ui.settle();
    EXPECT_FALSE(onStack(page));
    auto web = std::dynamic_pointer_cast<KLWebViewController>(navigation->topViewController());
    ASSERT_TRUE(web) << "the page's link opens";
    EXPECT_EQ(web->webUrl(), "http://127.0.0.1:1/two");
    EXPECT_EQ(UsageAnalytics::primary()->events().back(), "all_launchimage_click");

    // Without a link a touch does nothing (no time passes: the countdown would end the page).
    peer.answer("/V3/User/getStartupPageUrl", 200, R"({"code":0,"startupPages":[{"page_url":"x","width":750,"height":1334}]})");
    page = launchPage();
    ui.tap(CGPointMake(180, 400));
    ui.runUntilIdle();
    EXPECT_TRUE(onStack(page));
}

}  // namespace
