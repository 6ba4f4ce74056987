// Groups, semaphores and timer sources.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/runloop/NSThread.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/VirtualClockTest.h"

namespace {

using platform::VirtualClock;

// Records events with their virtual time, so the tests can compare order and timing in a single
// list.
class DispatchSyncTest : public kelotest::VirtualClockTest {
protected:
    std::vector<std::string> log;
    // The stamp is in whole milliseconds: an event at 2.5 s is logged as "name@2500".
    void note(const std::string& what) { log.push_back(what + "@" + std::to_string(std::lround(elapsed() * 1000))); }
};

// Gives an absolute deadline counted from the moment of the call, so a later advance() does not
// shift it.
dispatch_time_t syncAfter(double seconds) {
    return dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(seconds * NSEC_PER_SEC));
}

TEST_F(DispatchSyncTest, GroupNotifiesOnceEveryMemberLeft) {
    auto group = dispatch_group_create();
    auto worker = dispatch_queue_create("worker", DISPATCH_QUEUE_CONCURRENT);
    auto main = dispatch_get_main_queue();
    dispatch_group_async(group, worker, [&] { note("work1"); });
    dispatch_group_async(group, worker, [&] { note("work2"); });
    // The third membership. The two work blocks bring the count from 3 to 1, which is why the
    // first runUntilIdle() leaves the group unnotified.
    dispatch_group_enter(group);
    dispatch_after(syncAfter(1), main, [&] {
        note("late member");
        dispatch_group_leave(group);
    });
    dispatch_group_notify(group, main, [&] { note("notified"); });
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"work1@0", "work2@0"}));
    // The late leave brings the count to 0 and queues the notification, which runs at the same
    // virtual time.
    advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"work1@0", "work2@0", "late member@1000", "notified@1000"}));
    // Empty group: notified on the next turn; a stray leave changes nothing.
    kelotest::ExpectProblem stray("dispatch_group_leave without a matching enter");
    // The count stays at 0 instead of going to -1, so the notify below still finds an empty group.
    dispatch_group_leave(group);
    dispatch_group_notify(group, main, [&] { note("empty"); });
    // Still four entries: even for an empty group the block is queued, not run inside the notify
    // call.
    EXPECT_EQ(log.size(), 4u);
    runUntilIdle();
    EXPECT_EQ(log.back(), "empty@1000");
}

TEST_F(DispatchSyncTest, GroupWaitRunsDeterministicWorkOrTimesOut) {
    auto group = dispatch_group_create();
    auto queue = dispatch_queue_create("store", DISPATCH_QUEUE_SERIAL);
    std::atomic<int> done{0};
    for (int i = 0; i < 3; ++i) dispatch_group_async(group, queue, [&] { ++done; });
    // The waiting thread itself runs the three queued blocks, one after another, until the count
    // reaches 0.
    EXPECT_EQ(dispatch_group_wait(group, DISPATCH_TIME_FOREVER), 0);
    EXPECT_EQ(done, 3);
    dispatch_group_enter(group);  // never left
    EXPECT_NE(dispatch_group_wait(group, DISPATCH_TIME_NOW), 0);
    // The 1 ms is spent in real time on the steady clock, so the virtual clock checked below has
    // not moved.
    EXPECT_NE(dispatch_group_wait(group, syncAfter(0.001)), 0);
    EXPECT_EQ(elapsed(), 0);
}

TEST_F(DispatchSyncTest, GroupWaitOnRealThreads) {
    VirtualClock::setBackgroundExecution(platform::BackgroundExecution::Threads);
    auto group = dispatch_group_create();
    std::atomic<int> done{0};
    for (int i = 0; i < 4; ++i) {
        // The blocks may run on several threads at once, hence the atomic counter. Each leaves the
        // group only after its increment, so a finished wait implies all four are counted.
        dispatch_group_async(group, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] { ++done; });
    }
    EXPECT_EQ(dispatch_group_wait(group, DISPATCH_TIME_FOREVER), 0);
    EXPECT_EQ(done, 4);
}

TEST_F(DispatchSyncTest, SemaphoreHandsOverBetweenQueuesAndThreads) {
    auto semaphore = dispatch_semaphore_create(0);
    auto queue = dispatch_queue_create("producer", DISPATCH_QUEUE_SERIAL);
    int produced = 0;
    dispatch_async(queue, [&] {
        produced = 42;
        dispatch_semaphore_signal(semaphore);
    });
    // Deterministic: the wait runs the producer.
    EXPECT_EQ(dispatch_semaphore_wait(semaphore, DISPATCH_TIME_FOREVER), 0);
    EXPECT_EQ(produced, 42);
    // The first wait used up the only signal and no work is left to run, so an immediate timeout
    // is reported.
    EXPECT_NE(dispatch_semaphore_wait(semaphore, DISPATCH_TIME_NOW), 0);

    // A real thread (as the URL loader) signals.
    std::thread signaller([&] { dispatch_semaphore_signal(semaphore); });
    // Either order works: a signal sent before the wait stays in the semaphore's value, and one
    // sent during it wakes the waiter. The 10 s are only an upper limit.
    EXPECT_EQ(dispatch_semaphore_wait(semaphore, syncAfter(10)), 0);
    signaller.join();

    // Two waits take the value from 2 to 0 and the third finds nothing to take.
    auto counted = dispatch_semaphore_create(2);
    EXPECT_EQ(dispatch_semaphore_wait(counted, DISPATCH_TIME_NOW), 0);
    EXPECT_EQ(dispatch_semaphore_wait(counted, DISPATCH_TIME_NOW), 0);
    EXPECT_NE(dispatch_semaphore_wait(counted, DISPATCH_TIME_NOW), 0);
    EXPECT_EQ(dispatch_semaphore_create(-1), nullptr);
}

TEST_F(DispatchSyncTest, TimerSourceStartingNowTicksAtOnceThenEveryInterval) {
    auto source = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_main_queue());
    dispatch_source_set_timer(source, DISPATCH_TIME_NOW, 1 * NSEC_PER_SEC, 0);
    dispatch_source_set_event_handler(source, [&] { note("tick"); });
    runUntilIdle();
    EXPECT_TRUE(log.empty());  // created suspended
    dispatch_resume(source);
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"tick@0"}));
    // Covers the ticks due at 1000 and 2000 ms and leaves the one for 3000 pending when the source
    // is suspended.
    advance(2.5);
    EXPECT_EQ(log, (std::vector<std::string>{"tick@0", "tick@1000", "tick@2000"}));

    dispatch_suspend(source);
    advance(3);
    EXPECT_EQ(log.size(), 3u);
    // The time is now 5500 ms, so the ticks for 3000, 4000 and 5000 are overdue.
    dispatch_resume(source);  // the missed ticks merge into one
    runUntilIdle();
    EXPECT_EQ(log.back(), "tick@5500");
    // Half a second is enough because ticks keep to the original grid: the next is at 6000, not
    // one interval after the late tick at 5500.
    advance(0.5);
    EXPECT_EQ(log.back(), "tick@6000");

    dispatch_source_set_cancel_handler(source, [&] { note("cancelled"); });
    dispatch_source_cancel(source);
    // The cancelled flag is set within the call, while the cancel handler is only queued and runs
    // during the advance below.
    EXPECT_EQ(dispatch_source_testcancel(source), 1);
    advance(5);
    EXPECT_EQ(log.back(), "cancelled@6000");
    // Five ticks (0, 1000, 2000, 5500 and 6000) and the cancel entry.
    EXPECT_EQ(log.size(), 6u);
}

TEST_F(DispatchSyncTest, TimerSourceWithLaterStartOneShotAndBackgroundQueue) {
    auto main = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_main_queue());
    // The FOREVER interval makes it a one-shot. The leeway of 1 s exceeds the 0.5 s delay, so
    // applying it could show up in the time checked below.
    dispatch_source_set_timer(main, syncAfter(0.5), DISPATCH_TIME_FOREVER, NSEC_PER_SEC);
    std::vector<int> once;
    dispatch_source_set_event_handler(main, [&] { once.push_back(static_cast<int>(std::lround(elapsed() * 1000))); });
    dispatch_resume(main);

    auto queue = dispatch_queue_create("audio", DISPATCH_QUEUE_SERIAL);
    auto background = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, queue);
    bool onMain = true;
    dispatch_source_set_timer(background, syncAfter(0.25), 10 * NSEC_PER_MSEC, 1 * NSEC_PER_SEC);
    dispatch_source_set_event_handler(background, [&] {
        // Deterministic background blocks run on the main system thread, yet isMainThread() has to
        // answer false inside them.
        onMain = NSThread::isMainThread();
        // The timer goes on firing every 10 ms through the 2 s advance; noting three ticks is
        // enough to show start and spacing.
        if (log.size() < 3) note("bg");
    });
    dispatch_resume(background);
    advance(2);
    EXPECT_EQ(log, (std::vector<std::string>{"bg@250", "bg@260", "bg@270"}));
    EXPECT_FALSE(onMain);
    EXPECT_EQ(once, (std::vector<int>{500}));
    dispatch_source_cancel(background);
    // The one-shot disarmed itself after firing and the repeating source was cancelled.
    EXPECT_FALSE(NSRunLoop::mainRunLoop()->nextDeadline());  // nothing left on the loop

    // A handler that retains its source is released by cancel.
    auto cycle = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_main_queue());
    std::weak_ptr<DispatchSource> weak = cycle;
    // The source owns a handler that owns the source, so dropping the local pointer alone would
    // not free it. Cancel moves the handler out and so breaks the cycle.
    dispatch_source_set_event_handler(cycle, [cycle] {});
    dispatch_source_cancel(cycle);
    cycle.reset();
    EXPECT_TRUE(weak.expired());
}

}  // namespace
