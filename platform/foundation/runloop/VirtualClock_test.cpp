// A main loop that never settles is cut and reported, and a test's waits are short and tell
// what they waited for: after the first that ran out, or a stall, the test's later waits
// answer at once, so one faulty test ends quickly and the program goes on.

#include "platform/foundation/runloop/VirtualClock.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/foundation/runloop/Dispatch.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/VirtualClockTest.h"

namespace {

using platform::VirtualClock;

class VirtualClockStallTest : public kelotest::VirtualClockTest {
protected:
    void TearDown() override {
        VirtualClock::setSettleLimit(VirtualClock::kSettleRealSeconds);
        VirtualClockTest::TearDown();
    }
};

// Each run queues the next, for as long as `going` holds.
void requeue(const std::shared_ptr<bool>& going, const std::shared_ptr<int>& runs) {
    dispatch_async(dispatch_get_main_queue(), [going, runs] {
        ++*runs;
        if (*going) requeue(going, runs);
    });
}

TEST_F(VirtualClockStallTest, WorkThatKeepsQueueingWorkIsCutReportedAndThenNothingRuns) {
    VirtualClock::setSettleLimit(0.2);
    int fired = 0;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(NSEC_PER_SEC)), dispatch_get_main_queue(),
                   [&fired] { ++fired; });
    auto going = std::make_shared<bool>(true);
    auto runs = std::make_shared<int>(0);
    requeue(going, runs);
    {
        kelotest::ExpectProblem stall("the main run loop does not settle", 1);
        EXPECT_TRUE(runUntilIdle());
    }
    EXPECT_TRUE(VirtualClock::stalled());
    EXPECT_TRUE(kelotest::waitedInVain());
    // Stalled, nothing runs any more: the clock moves, the timer stays unfired, the looping
    // work stands, and a wait answers at once without asking its condition.
    const int before = *runs;
    advance(2);
    EXPECT_DOUBLE_EQ(elapsed(), 2);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(*runs, before);
    int asked = 0;
    EXPECT_FALSE(runUntil([&asked] { return ++asked > 0; }));
    EXPECT_EQ(asked, 0);
    *going = false;
    // A new clock starts clear.
    VirtualClock::install();
    EXPECT_FALSE(VirtualClock::stalled());
}

class TestWaitsTest : public kelotest::VirtualClockTest {};

TEST_F(TestWaitsTest, AWaitThatRunsOutFailsAtItsLineAndTheTestsLaterWaitsAnswerAtOnce) {
    EXPECT_TRUE(runUntil([] { return true; }));
    EXPECT_FALSE(kelotest::waitedInVain());
    EXPECT_NONFATAL_FAILURE(kelotest::waitUntil([] { return false; }, 0.05), " s in vain for the condition of this line");
    EXPECT_TRUE(kelotest::waitedInVain());
    int asked = 0;
    EXPECT_FALSE(runUntil([&asked] { return ++asked > 0; }));
    EXPECT_EQ(asked, 0) << "not even asked";
    EXPECT_FALSE(kelotest::runUntilLoadsLanded());
    // A pump is no wait: it never fails.
    kelotest::startTestWaits();
    kelotest::pumpMainLoop(0.01);
    EXPECT_FALSE(kelotest::waitedInVain());
}

}  // namespace
