// The splash-ad stand-in: outcomes by text, each answered at its time on its thread, the ad
// shown over every window, and the busy check while an ad is under way.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/services/analytics/SplashAd.h"
#include "platform/uikit/view/UIWindow.h"
#include "tests/support/UIKitTest.h"

namespace {

// Checks the splash-ad service from its text outcomes through to its delegate calls. The listener
// writes down callbacks in the order they come and notes the thread of a failure, so a test can
// compare a whole sequence at once. The fixture puts the process-wide outcome back after each
// test. One test covers parsing and the script command; the other loads ads and moves time with
// advance() to just before and just after the expected answer.
class SplashListener : public NSObject, public SplashAdDelegate {
public:
    void splashAdFailToPresent(SplashAd&, const NSErrorPtr&) override {
        answers.push_back("fail");
        onMain = NSThread::isMainThread();
    }
    void splashAdWillClosed(SplashAd&) override { answers.push_back("closed"); }
    void splashAdDidPresentFullScreenModal(SplashAd&) override { answers.push_back("landing"); }
    void splashAdClicked(SplashAd&) override { answers.push_back("clicked"); }
    std::vector<std::string> answers;
    // Only the failure callback writes this, so a row without a failure keeps true, which is what
    // its onMain column expects.
    bool onMain = true;
};

class SplashAdTest : public kelotest::UIKitTest {
protected:
    // The outcome is static and would outlive the test; OutcomesReadFromText counts on the
    // bundle's setting being in force when it starts.
    void TearDown() override {
        SplashAd::resetOutcome();
        UIKitTest::TearDown();
    }
};

TEST_F(SplashAdTest, OutcomesReadFromText) {
    using O = SplashAd::Outcome;
    // The parentheses around the expected value keep the macro from splitting the braces at their
    // comma.
    EXPECT_EQ(SplashAd::parseOutcome("present 3"), (O{O::Present, 3}));
    EXPECT_EQ(SplashAd::parseOutcome("fail 0.5"), (O{O::Fail, 0.5}));
    EXPECT_EQ(SplashAd::parseOutcome("fail-offmain 2"), (O{O::FailOffMain, 2}));
    EXPECT_EQ(SplashAd::parseOutcome("click 1"), (O{O::Click, 1}));
    EXPECT_EQ(SplashAd::parseOutcome("none"), (O{O::None, 0}));
    // In order: no word, a missing number, a number that is not one, a negative time, a time where
    // none is allowed, an unknown word, and one argument too many.
    for (const char* bad : {"", "present", "present x", "present -1", "none 3", "show 3", "fail 1 2"}) {
        EXPECT_FALSE(SplashAd::parseOutcome(bad)) << bad;
    }
    // The bundle's default, until a test or a script chooses.
    EXPECT_EQ(SplashAd::outcome(), (O{O::Present, 3}));
    ASSERT_FALSE(platform::runDriverCommand("splash.outcome", {"fail", "2"}).error);
    EXPECT_EQ(SplashAd::outcome(), (O{O::Fail, 2}));
    // An unknown outcome word must be reported as a failed command.
    EXPECT_TRUE(platform::runDriverCommand("splash.outcome", {"later"}).error);
}

TEST_F(SplashAdTest, EachOutcomeAnswersAtItsTime) {
    struct Row {
        const char* outcome;
        double at;
        std::vector<std::string> answers;
        bool shown;
        bool onMain;
    };
    const Row rows[] = {
        {"present 3", 3, {"closed"}, true, true},
        {"fail 2", 2, {"fail"}, false, true},
        {"fail-offmain 2", 2, {"fail"}, false, false},
        {"click 1", 1, {"clicked", "landing"}, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.outcome);
        // Set before the load, because an ad takes the outcome in force when it is loaded.
        SplashAd::setOutcome(*SplashAd::parseOutcome(row.outcome));
        // The ad holds its delegate weakly, so this local is what keeps the listener alive until
        // the answer.
        auto listener = alloc<SplashListener>();
        auto ad = alloc<SplashAd>();
        ad->initWithAppIdPlacementId("app", "place");
        ad->setDelegate(listener);
        ad->loadAdAndShowInWindow(window);
        EXPECT_TRUE(SplashAd::isBusy());
        EXPECT_EQ(ad->adView() != nullptr, row.shown);
        if (row.shown) {
            // Over every window.
            ASSERT_TRUE(ad->adView()->window());
            EXPECT_FALSE(ad->adView()->window()->isHidden());
            EXPECT_GT(ad->adView()->window()->windowLevel(), window->windowLevel());
        }
        // Stops 0.01 s short of the answer, then steps 0.02 s past it: for "present 3" the checks
        // fall at 2.99 and 3.01 seconds.
        advance(row.at - 0.01);
        EXPECT_TRUE(listener->answers.empty());
        advance(0.02);
        EXPECT_EQ(listener->answers, row.answers);
        EXPECT_EQ(listener->onMain, row.onMain);
        EXPECT_FALSE(ad->adView());
        EXPECT_FALSE(SplashAd::isBusy());
    }
    // None: nothing, ever, and nothing keeps a settle waiting.
    SplashAd::setOutcome(*SplashAd::parseOutcome("none"));
    auto listener = alloc<SplashListener>();
    auto ad = alloc<SplashAd>();
    ad->setDelegate(listener);
    ad->loadAdAndShowInWindow(window);
    advance(60);
    EXPECT_TRUE(listener->answers.empty());
    EXPECT_FALSE(SplashAd::isBusy());

    // A tap on a shown ad (its recogniser's action) clicks it.
    SplashAd::setOutcome(*SplashAd::parseOutcome("present 5"));
    // The same ad is loaded a second time, now with an outcome that shows it.
    ad->loadAdAndShowInWindow(window);
    ASSERT_TRUE(ad->adView());
    ad->click();
    // No time passes between the tap and this check, so the callbacks must come within click()
    // itself, and without a "closed".
    EXPECT_EQ(listener->answers, (std::vector<std::string>{"clicked", "landing"}));
}

}  // namespace
