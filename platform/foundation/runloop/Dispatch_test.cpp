#include "platform/foundation/runloop/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/runloop/NSThread.h"
#include "tests/support/VirtualClockTest.h"

namespace {

using platform::VirtualClock;

dispatch_time_t after(double seconds) {
    return dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(seconds * NSEC_PER_SEC));
}

class DispatchTest : public kelotest::VirtualClockTest {
protected:
    std::vector<std::string> log;
    // Records "name@elapsed".
    dispatch_block_t note(const std::string& name) {
        return [this, name] { log.push_back(name + "@" + std::to_string(static_cast<int>(elapsed() * 1000 + 0.5))); };
    }
};

TEST_F(DispatchTest, DelayedBlocksFireInTimeOrderWithTheMainQueueDrainedBetween) {
    auto main = dispatch_get_main_queue();
    dispatch_after(after(0.3), main, note("c"));
    dispatch_after(after(0.1), main, [&] {
        note("a")();
        dispatch_async(main, note("a-async"));
        // Scheduled by a firing callback inside the window: fires in this advance.
        dispatch_after(after(0.05), main, note("a-later"));
        // Outside the window: waits.
        dispatch_after(after(1.0), main, note("a-much-later"));
    });
    dispatch_after(after(0.1), main, note("b"));  // same deadline, scheduled later: after "a"
    advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"a@100", "a-async@100", "b@100", "a-later@150", "c@300"}));
    EXPECT_DOUBLE_EQ(elapsed(), 0.5);
    log.clear();
    advance(0.6);
    EXPECT_EQ(log, (std::vector<std::string>{"a-much-later@1100"}));
}

TEST_F(DispatchTest, RunUntilIdleRunsReadyWorkWithoutTimePassing) {
    auto main = dispatch_get_main_queue();
    dispatch_async(main, note("async"));
    dispatch_after(DISPATCH_TIME_NOW, main, note("now"));
    dispatch_after(after(0.001), main, note("later"));
    dispatch_after(DISPATCH_TIME_FOREVER, main, note("never"));
    EXPECT_TRUE(runUntilIdle());
    EXPECT_EQ(log, (std::vector<std::string>{"async@0", "now@0"}));
    EXPECT_EQ(elapsed(), 0);
    EXPECT_FALSE(runUntilIdle());
}

TEST_F(DispatchTest, WallTimeJumpFiresNothing) {
    dispatch_after(after(10), dispatch_get_main_queue(), note("timer"));
    const NSDate before = NSDate::date();
    VirtualClock::setWallTime(before.dateByAddingTimeInterval(86400));
    runUntilIdle();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(NSDate::date().timeIntervalSinceDate(before), 86400);
    advance(10);
    EXPECT_EQ(log, (std::vector<std::string>{"timer@10000"}));
    EXPECT_EQ(NSDate::date().timeIntervalSinceDate(before), 86410);
}

TEST_F(DispatchTest, VirtualClockStartsAtTheFixedWallTime) {
    EXPECT_EQ(NSDate::date().timeIntervalSince1970(), VirtualClock::kDefaultWallStart);
    advance(1.5);
    EXPECT_EQ(NSDate::date().timeIntervalSince1970(), VirtualClock::kDefaultWallStart + 1.5);
    VirtualClock::advanceTo(NSDate::dateWithTimeIntervalSince1970(VirtualClock::kDefaultWallStart + 4));
    EXPECT_DOUBLE_EQ(elapsed(), 4);
}

TEST_F(DispatchTest, RepeatedSmallStepsAddUpExactly) {
    int fired = 0;
    std::function<void()> tick = [&] {
        ++fired;
        dispatch_after(after(0.1), dispatch_get_main_queue(), tick);
    };
    dispatch_after(after(0.1), dispatch_get_main_queue(), tick);
    advance(1.0);
    EXPECT_EQ(fired, 10);
}

TEST_F(DispatchTest, BackgroundQueuesRunAfterTheCallInQueueOrder) {
    auto serial = dispatch_queue_create("store", DISPATCH_QUEUE_SERIAL);
    auto main = dispatch_get_main_queue();
    for (int i = 0; i < 3; ++i) {
        dispatch_async(serial, [&, i] {
            EXPECT_FALSE(NSThread::isMainThread());
            log.push_back("work" + std::to_string(i));
            dispatch_async(main, [&, i] {
                EXPECT_TRUE(NSThread::isMainThread());
                log.push_back("done" + std::to_string(i));
            });
        });
    }
    log.push_back("called");
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"called", "work0", "work1", "work2", "done0", "done1", "done2"}));
}

TEST_F(DispatchTest, ManualBackgroundStepsOneQueueAtATime) {
    VirtualClock::setBackgroundExecution(platform::BackgroundExecution::Manual);
    auto first = dispatch_queue_create("first", nullptr);
    auto second = dispatch_queue_create("second", nullptr);
    dispatch_async(first, [&] { log.push_back("first"); });
    dispatch_async(second, [&] { log.push_back("second"); });
    runUntilIdle();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(VirtualClock::pendingBackgroundWork(), 2u);
    EXPECT_EQ(VirtualClock::runBackground(second), 1u);
    EXPECT_EQ(VirtualClock::runBackground(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
}

TEST_F(DispatchTest, SyncRunsInlineWhereWaitingWouldDeadlock) {
    auto serial = dispatch_queue_create("serial", DISPATCH_QUEUE_SERIAL);
    dispatch_async(serial, [&] { log.push_back("queued-before"); });
    dispatch_sync(dispatch_get_main_queue(), [&] { log.push_back("main-inline"); });
    // A serial queue finishes its earlier blocks first.
    dispatch_sync(serial, [&] {
        log.push_back("serial-sync");
        dispatch_sync(dispatch_get_main_queue(), [&] { log.push_back("nested-main"); });
    });
    EXPECT_EQ(log, (std::vector<std::string>{"main-inline", "queued-before", "serial-sync", "nested-main"}));
}

TEST_F(DispatchTest, WorkerSyncToMainWaitsUntilMainRanIt) {
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> workerSawResult{false};
    std::thread worker([&] {
        dispatch_sync(dispatch_get_main_queue(), [&] { ranOnMain = NSThread::isMainThread(); });
        workerSawResult = ranOnMain.load();
    });
    EXPECT_TRUE(runUntil([&] { return ranOnMain.load(); }, 10));
    worker.join();
    EXPECT_TRUE(workerSawResult);
    EXPECT_EQ(elapsed(), 0);
}

TEST_F(DispatchTest, RealThreadsKeepSerialOrderAndHandResultsToMain) {
    VirtualClock::setBackgroundExecution(platform::BackgroundExecution::Threads);
    auto serial = dispatch_queue_create("net", DISPATCH_QUEUE_SERIAL);
    std::vector<int> order;  // touched by one serial worker at a time
    std::atomic<int> done{0};
    for (int i = 0; i < 50; ++i) {
        dispatch_async(serial, [&, i] {
            order.push_back(i);
            dispatch_async(dispatch_get_main_queue(), [&] { ++done; });
        });
    }
    std::atomic<int> concurrentDone{0};
    for (int i = 0; i < 8; ++i) {
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] { ++concurrentDone; });
    }
    EXPECT_TRUE(runUntil([&] { return done == 50 && concurrentDone == 8; }, 10));
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
}

TEST_F(DispatchTest, DelayedBlockOnABackgroundQueueRunsThere) {
    auto serial = dispatch_queue_create("later", DISPATCH_QUEUE_SERIAL);
    bool onMain = true;
    dispatch_after(after(2), serial, [&] {
        onMain = NSThread::isMainThread();
        note("bg")();
    });
    advance(1.9);
    EXPECT_TRUE(log.empty());
    advance(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"bg@2000"}));
    EXPECT_FALSE(onMain);
}

TEST_F(DispatchTest, OnceRunsOncePerReset) {
    static dispatch_once_t token;
    int runs = 0;
    for (int i = 0; i < 3; ++i) dispatch_once(&token, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    platform::resetAllSingletons();
    dispatch_once(&token, [&] { ++runs; });
    dispatch_once(&token, [&] { ++runs; });
    EXPECT_EQ(runs, 2);
}

TEST_F(DispatchTest, DispatchTimeArithmetic) {
    const auto now = static_cast<dispatch_time_t>(platform::Clock::monotonicNanos());
    EXPECT_EQ(dispatch_time(DISPATCH_TIME_NOW, 0), now);
    EXPECT_EQ(dispatch_time(now, 5 * NSEC_PER_MSEC), now + 5000000);
    EXPECT_EQ(dispatch_time(DISPATCH_TIME_FOREVER, -1), DISPATCH_TIME_FOREVER);
    EXPECT_EQ(dispatch_time(now, INT64_MAX), DISPATCH_TIME_FOREVER);
    EXPECT_GT(dispatch_time(now, -static_cast<std::int64_t>(now) - 10), DISPATCH_TIME_NOW);
}

TEST_F(DispatchTest, QueuesKnowTheirKind) {
    EXPECT_TRUE(dispatch_get_main_queue()->isMain());
    EXPECT_EQ(dispatch_get_main_queue(), dispatch_get_main_queue());
    EXPECT_EQ(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_BACKGROUND, 0)->priority(),
              DISPATCH_QUEUE_PRIORITY_BACKGROUND);
    EXPECT_NE(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0),
              dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0));
    EXPECT_FALSE(dispatch_queue_create("c", DISPATCH_QUEUE_CONCURRENT)->isSerial());
    auto serial = dispatch_queue_create("coredataManager", DISPATCH_QUEUE_SERIAL);
    EXPECT_TRUE(serial->isSerial());
    EXPECT_EQ(serial->label(), "coredataManager");
}

}  // namespace
