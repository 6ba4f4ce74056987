/*
 * Checks the loop's timing, modes, wake-ups and reset under a virtual clock, its real waits under
 * the real clock, and the end-of-pass hook. Work reaches the main loop through the dispatch
 * functions or directly through schedule, and the tests then drive it with its run calls or the
 * fixture's helpers. Since waiting on the virtual clock is a jump, those tests can expect exact
 * times.
 */
#include "platform/foundation/runloop/NSRunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "tests/support/VirtualClockTest.h"

namespace {

using RunLoopTest = kelotest::VirtualClockTest;

// The cast drops fractions of a nanosecond; 0.2 becomes 200000000.
dispatch_time_t loopAfter(double seconds) {
    return dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(seconds * NSEC_PER_SEC));
}

TEST_F(RunLoopTest, RunUntilDateLetsVirtualTimePass) {
    auto loop = NSRunLoop::mainRunLoop();
    std::vector<double> fired;
    dispatch_after(loopAfter(0.2), dispatch_get_main_queue(), [&] { fired.push_back(elapsed()); });
    dispatch_after(loopAfter(0.7), dispatch_get_main_queue(), [&] { fired.push_back(elapsed()); });
    // The clock jumps to 0.2 s, where the first block fires, and then to the limit at 0.5 s, short
    // of the second deadline at 0.7 s.
    loop->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.5));
    EXPECT_EQ(fired, (std::vector<double>{0.2}));
    EXPECT_DOUBLE_EQ(elapsed(), 0.5);
}

TEST_F(RunLoopTest, StopEndsRun) {
    auto loop = NSRunLoop::mainRunLoop();
    int ticks = 0;
    // Each tick hands on a copy of itself, so the ticks come at 1, 2 and 3 s. The third stops the
    // loop; the next turn sees the request before it waits, which leaves the clock at 3 s.
    std::function<void()> tick = [&] {
        if (++ticks == 3) {
            loop->stop();
        } else {
            dispatch_after(loopAfter(1), dispatch_get_main_queue(), tick);
        }
    };
    dispatch_after(loopAfter(1), dispatch_get_main_queue(), tick);
    loop->run();
    EXPECT_EQ(ticks, 3);
    EXPECT_DOUBLE_EQ(elapsed(), 3);
}

TEST_F(RunLoopTest, NextDeadlineFollowsQueuedWorkAndTimers) {
    auto loop = NSRunLoop::mainRunLoop();
    EXPECT_FALSE(loop->nextDeadline());
    dispatch_after(loopAfter(2), dispatch_get_main_queue(), [] {});
    // With only the delayed block scheduled, its deadline is the answer; the queued block below
    // then brings the answer forward to now.
    EXPECT_DOUBLE_EQ(*loop->nextDeadline(), platform::Clock::monotonicTime() + 2);
    dispatch_async(dispatch_get_main_queue(), [] {});
    EXPECT_DOUBLE_EQ(*loop->nextDeadline(), platform::Clock::monotonicTime());
    // Queued blocks are counted until they run; a delayed one only once it is handed over.
    EXPECT_EQ(loop->queuedBlockCount(), 1u);
    dispatch_async(dispatch_get_main_queue(), [] {});
    EXPECT_EQ(loop->queuedBlockCount(), 2u);
    // Runs both queued blocks without waiting, so the block due in 2 s stays scheduled.
    loop->runReadyWork();
    EXPECT_EQ(loop->queuedBlockCount(), 0u);
}

TEST_F(RunLoopTest, WorkFromAnotherThreadCallsTheWakeUpHandler) {
    auto loop = NSRunLoop::mainRunLoop();
    // Atomic because the handler runs on the thread that posts the work.
    std::atomic<int> wakeUps{0};
    loop->setWakeUpHandler([&] { ++wakeUps; });
    bool ran = false;
    std::thread([&] { dispatch_async(dispatch_get_main_queue(), [&] { ran = true; }); }).join();
    EXPECT_GE(wakeUps.load(), 1);
    // Nothing has used up the wake-up since the thread posted, so even a zero timeout reports it.
    EXPECT_TRUE(loop->waitForWakeUp(0));
    // A limit in the past allows one pass of ready work and no wait.
    EXPECT_TRUE(loop->runMode(loop->currentMode(), NSDate::distantPast()));
    EXPECT_TRUE(ran);
}

TEST_F(RunLoopTest, TrackingModeHoldsDefaultModeSourcesButNotCommonOnes) {
    auto loop = NSRunLoop::mainRunLoop();
    std::vector<std::string> log;
    auto defaultOnly = std::make_shared<platform::BlockTimerSource>([&] { log.push_back("default"); });
    loop->schedule(defaultOnly, platform::Clock::monotonicNanos() + 100000000, {NSDefaultRunLoopMode});
    dispatch_after(loopAfter(0.1), dispatch_get_main_queue(), [&] { log.push_back("common"); });
    loop->pushMode(UITrackingRunLoopMode);
    EXPECT_EQ(loop->currentMode(), UITrackingRunLoopMode);
    // Passes both deadlines at 0.1 s while tracking is on; the default-mode source is stepped over
    // but stays in the map.
    advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"common"}));
    // With the default mode back, the overdue source matches again and fires on the next pass.
    loop->popMode();
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"common", "default"}));
}

TEST_F(RunLoopTest, RescheduleAndUnscheduleMoveASource) {
    auto loop = NSRunLoop::mainRunLoop();
    int fired = 0;
    auto source = std::make_shared<platform::BlockTimerSource>([&] { ++fired; });
    const auto now = platform::Clock::monotonicNanos();
    loop->schedule(source, now + 1000000000, {NSRunLoopCommonModes});
    // No modes are given, so the source keeps the common modes from the first call.
    loop->schedule(source, now + 3000000000);
    // Time is now 2 s, past the old deadline at 1 s but before the new one at 3 s; a fire here
    // would mean the old entry was left behind.
    advance(2);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(loop->isScheduled(*source));
    loop->unschedule(*source);
    // Reaches 4 s, beyond the deadline at 3 s that was taken away.
    advance(2);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(loop->isScheduled(*source));
}

TEST_F(RunLoopTest, ResetDropsEverything) {
    int ran = 0;
    dispatch_async(dispatch_get_main_queue(), [&] { ++ran; });
    dispatch_after(loopAfter(1), dispatch_get_main_queue(), [&] { ++ran; });
    NSRunLoop::mainRunLoop()->pushMode(UITrackingRunLoopMode);
    kelotest::resetRunLoopState();
    // Goes past the 1 s deadline, so a block that survived the reset would show in the count.
    advance(2);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(NSRunLoop::mainRunLoop()->currentMode(), NSDefaultRunLoopMode);
}

}  // namespace

namespace {

// The app's loop: real clock, real worker threads.
class RealClockRunLoopTest : public kelotest::PlatformTest {};

TEST_F(RealClockRunLoopTest, WaitEndsOnWorkFromAnotherThreadAndOnADeadline) {
    ASSERT_FALSE(platform::Clock::isVirtual());
    auto loop = NSRunLoop::mainRunLoop();
    std::atomic<bool> ran{false};
    std::thread poster([&] { dispatch_async(dispatch_get_main_queue(), [&] { ran = true; }); });
    // Returns as soon as the block ran, long before the limit.
    const double start = platform::Clock::monotonicTime();
    // A turn may return before the block has arrived, for instance after other work, so the loop
    // repeats; the 10 s bound keeps a lost wake-up from hanging the test.
    while (!ran && platform::Clock::monotonicTime() - start < 10) {
        loop->runMode(NSDefaultRunLoopMode, NSDate::dateWithTimeIntervalSinceNow(10));
    }
    poster.join();
    EXPECT_TRUE(ran);

    bool fired = false;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 2 * NSEC_PER_MSEC), dispatch_get_main_queue(), [&] { fired = true; });
    // Nothing is ready at first, so the turn sleeps until the 2 ms deadline, fires the source and
    // returns true well before its limit.
    EXPECT_TRUE(loop->runMode(NSDefaultRunLoopMode, NSDate::dateWithTimeIntervalSinceNow(10)));
    EXPECT_TRUE(fired);
    EXPECT_LT(platform::Clock::monotonicTime() - start, 10);
}

}  // namespace

namespace {

using EndOfPassTest = kelotest::VirtualClockTest;

// The end-of-pass hook runs loopAfter each pass of ready work without counting as work, so a hook
// that keeps finding something to do does not keep the loop busy, while work it queues does.
TEST_F(EndOfPassTest, HookRunsAfterEachPassWithoutCountingAsWork) {
    int passes = 0;
    int busyPasses = 0;
    int queuedByHook = 0;
    bool queueOnce = false;
    NSRunLoop::endOfPassHooks().add("test.pass", 0, [&](bool didWork) {
        ++passes;
        if (didWork) ++busyPasses;
        if (queueOnce) {
            queueOnce = false;
            dispatch_async(dispatch_get_main_queue(), [&] { ++queuedByHook; });
        }
    });
    // The hook is called even on an idle pass, with false, and the pass still reports no work.
    EXPECT_FALSE(NSRunLoop::mainRunLoop()->runReadyWork());
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(busyPasses, 0);

    queueOnce = true;
    EXPECT_TRUE(NSRunLoop::mainRunLoop()->runReadyWork());  // the hook queued a block
    // The true result above came from the block waiting in the queue; it runs only in the next
    // pass.
    EXPECT_EQ(queuedByHook, 0);
    runUntilIdle();
    EXPECT_EQ(queuedByHook, 1);
    EXPECT_EQ(busyPasses, 1);  // the pass that ran the queued block
    const int before = passes;
    advance(1);
    // Advancing the clock makes passes even with nothing scheduled, and each one calls the hook.
    EXPECT_GT(passes, before);
    // Hooks outlive a reset and this one refers to local variables, so it has to go before the
    // test returns.
    NSRunLoop::endOfPassHooks().remove("test.pass");
}

}  // namespace
