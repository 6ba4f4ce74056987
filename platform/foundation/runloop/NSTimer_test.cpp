/*
 * Checks when timers fire, when they become invalid and what they keep alive, all on the virtual
 * clock. The tests create timers on the main run loop, move time with advance() and compare the
 * recorded tick times in milliseconds. Matrix crosses repetition, invalidation, nested fire()
 * calls and run loop modes in one table; the tests after it each take one rule, such as ownership,
 * the repeat grid, moved fire dates or wall clock jumps.
 */
#include "platform/foundation/runloop/NSTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/VirtualClockTest.h"

namespace {

using TimerTest = kelotest::VirtualClockTest;

// Rounds instead of truncating, so that a time a hair below 2.7 s still reads 2700.
int ms(double seconds) {
    return static_cast<int>(std::lround(seconds * 1000));
}

struct MatrixCase {
    const char* label;
    bool repeats;
    // Compared with the ticks recorded so far, those from a nested fire() included.
    int invalidateOnTick;  // 0: never
    bool fireInsideFirstTick;
    bool tracking;  // tracking mode from 0.5 s to 2.7 s
    bool commonModes;
    std::vector<int> expectedTicks;  // ms
    bool validAtEnd;
};

TEST_F(TimerTest, Matrix) {
    const MatrixCase cases[] = {
        {"repeating", true, 0, false, false, false, {1000, 2000, 3000}, true},
        {"one-shot", false, 0, false, false, false, {1000}, false},
        {"repeating, invalidated in tick 2", true, 2, false, false, false, {1000, 2000}, false},
        {"one-shot, invalidated in its tick", false, 1, false, false, false, {1000}, false},
        {"repeating, fire inside tick 1", true, 0, true, false, false, {1000, 1000, 2000, 3000}, true},
        {"one-shot, fire inside its tick", false, 0, true, false, false, {1000, 1000}, false},
        {"repeating, fire and invalidate inside tick 1", true, 1, true, false, false, {1000, 1000}, false},
        {"repeating, tracking, default mode", true, 0, false, true, false, {2700, 3000}, true},
        {"repeating, tracking, common modes", true, 0, false, true, true, {1000, 2000, 3000}, true},
        {"one-shot, tracking, default mode", false, 0, false, true, false, {2700}, false},
        {"one-shot, tracking, common modes", false, 0, false, true, true, {1000}, false},
        {"repeating, tracking, invalidated in the late tick", true, 1, false, true, false, {2700}, false},
        {"repeating, tracking, fire inside the late tick", true, 0, true, true, false, {2700, 2700, 3000}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        kelotest::resetRunLoopState();
        auto loop = NSRunLoop::mainRunLoop();
        std::vector<int> ticks;
        int depth = 0;
        auto timer = NSTimer::timerWithTimeInterval(1.0, c.repeats, [&](const std::shared_ptr<NSTimer>& t) {
            ticks.push_back(ms(elapsed()));
            // A nested fire() records its tick and stops here, so only the outer call fires again
            // or invalidates.
            if (depth > 0) return;
            ++depth;
            const int tick = static_cast<int>(ticks.size());
            if (c.fireInsideFirstTick && tick == 1) t->fire();
            // Reads the size again rather than using tick, because the fire() above may have added
            // an entry: with both options set, tick 1 gets here with two entries, hence {1000,
            // 1000}.
            if (c.invalidateOnTick != 0 && static_cast<int>(ticks.size()) >= c.invalidateOnTick) t->invalidate();
            --depth;
        });
        const double start = elapsed();
        loop->addTimerForMode(timer, c.commonModes ? NSRunLoopCommonModes : NSDefaultRunLoopMode);
        // Expected ticks count from the start of the case, while the recorded ones count from the
        // clock's install. Call this once, after the last advance.
        auto relative = [&] {
            for (auto& t : ticks) t -= ms(start);
        };
        if (c.tracking) {
            advance(0.5);
            loop->pushMode(UITrackingRunLoopMode);
            // Tracking lasts from 500 to 2700 ms. A default-mode timer misses 1000 and 2000, fires
            // once at 2700 when the mode is popped and the loop settles, and is back on its grid
            // at 3000. A common-modes timer is served throughout.
            advance(2.2);
            loop->popMode();
            advance(0.8);
        } else {
            advance(3.5);
        }
        relative();
        EXPECT_EQ(ticks, c.expectedTicks);
        EXPECT_EQ(timer->isValid(), c.validAtEnd);
        timer->invalidate();
    }
}

class Target : public NSObject {
public:
    // Strong references: while the timer also holds this target, the two keep each other alive
    // until one side lets go.
    std::vector<std::shared_ptr<NSTimer>> received;
    void tick(std::shared_ptr<NSTimer> timer) { received.push_back(std::move(timer)); }
};

class Counter : public NSObject {
public:
    explicit Counter(int* count) : count_(count) {}
    void tick() { ++*count_; }

private:
    int* count_;
};

TEST_F(TimerTest, TargetIsRetainedUntilInvalidatedAndReceivesTheTimer) {
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> weakTarget = target;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0.5, target, SEL("tick:", &Target::tick),
                                                         Value("payload"), true);
    // A plain pointer gives access without ownership, so after the reset below only the timer
    // keeps the target alive. It must not be used once the timer is invalidated.
    Target* raw = target.get();
    target.reset();
    advance(1.0);
    ASSERT_FALSE(weakTarget.expired());
    ASSERT_EQ(raw->received.size(), 2u);
    EXPECT_EQ(raw->received[0], timer);
    EXPECT_EQ(*timer->userInfo().string(), "payload");
    raw->received.clear();  // the target holds the timer; break that before letting go
    timer->invalidate();
    EXPECT_TRUE(weakTarget.expired());
    EXPECT_TRUE(timer->userInfo().isNil());
}

TEST_F(TimerTest, OneShotReleasesItsTargetAfterFiringAndTheLoopReleasesTheTimer) {
    int ticks = 0;
    auto target = std::make_shared<Counter>(&ticks);
    std::weak_ptr<Counter> weakTarget = target;
    // Only a weak reference is kept, so the timer's life after this statement depends on the run
    // loop alone.
    std::weak_ptr<NSTimer> weakTimer =
        NSTimer::scheduledTimerWithTimeInterval(120, target, SEL("tick", &Counter::tick), Value(), false);
    target.reset();
    EXPECT_FALSE(weakTimer.expired());  // the run loop keeps it
    // Stops one millisecond short of the deadline to show that nothing fires or is released early.
    advance(119.999);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(weakTarget.expired());
    advance(0.001);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(weakTarget.expired());
    EXPECT_TRUE(weakTimer.expired());
}

TEST_F(TimerTest, RepeatingScheduleDoesNotDrift) {
    std::vector<int> ticks;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0.3, true, [&](const auto&) { ticks.push_back(ms(elapsed())); });
    // Advancing in uneven steps lands on the same grid.
    for (double step : {0.25, 0.7, 0.05, 1.0, 1.0}) advance(step);
    // The 0.7 s step runs from 250 to 950 ms and takes in three fires, 300, 600 and 900, while the
    // 0.05 s step up to 1000 ms takes in none.
    EXPECT_EQ(ticks, (std::vector<int>{300, 600, 900, 1200, 1500, 1800, 2100, 2400, 2700, 3000}));
    EXPECT_DOUBLE_EQ(timer->timeInterval(), 0.3);
}

TEST_F(TimerTest, SetFireDateMovesTheScheduleAndTheGridAfterIt) {
    std::vector<int> ticks;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](const auto&) { ticks.push_back(ms(elapsed())); });
    EXPECT_DOUBLE_EQ(timer->fireDate().timeIntervalSinceNow(), 1.0);
    // Set at time 0, this replaces the fire due at 1000 ms. Later fires count from the new date:
    // 2500, 3500, 4500, with the next at 5500 beyond the 4.6 s window.
    timer->setFireDate(NSDate::dateWithTimeIntervalSinceNow(2.5));
    advance(4.6);
    EXPECT_EQ(ticks, (std::vector<int>{2500, 3500, 4500}));
    // distantFuture parks it.
    timer->setFireDate(NSDate::distantFuture());
    advance(100);
    EXPECT_EQ(ticks.size(), 3u);
    EXPECT_TRUE(timer->isValid());
}

TEST_F(TimerTest, OneShotRearmedByItsOwnActionStaysValid) {
    std::vector<int> ticks;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1.0, false, [&](const std::shared_ptr<NSTimer>& t) {
        ticks.push_back(ms(elapsed()));
        // Only the first tick sets a new date, 1000 + 500 = 1500 ms. The second leaves the timer
        // unscheduled, so it invalidates itself then.
        if (ticks.size() == 1) t->setFireDate(NSDate::dateWithTimeIntervalSinceNow(0.5));
    });
    advance(3);
    EXPECT_EQ(ticks, (std::vector<int>{1000, 1500}));
    EXPECT_FALSE(timer->isValid());
}

TEST_F(TimerTest, TimerNotAddedToALoopNeverFiresButFireWorks) {
    int ticks = 0;
    auto timer = NSTimer::timerWithTimeInterval(1.0, true, [&](const auto&) { ++ticks; });
    advance(5);
    EXPECT_EQ(ticks, 0);
    // Runs the block without any loop, and since the timer repeats it stays valid afterwards.
    timer->fire();
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(timer->isValid());
    timer->invalidate();
    timer->fire();
    EXPECT_EQ(ticks, 1);
    NSRunLoop::mainRunLoop()->addTimerForMode(timer, NSDefaultRunLoopMode);  // invalid: ignored
    advance(5);
    EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, InvalidatedByAnEarlierActionAtTheSameInstantDoesNotFire) {
    std::vector<std::string> log;
    std::shared_ptr<NSTimer> second;
    // Both timers are due at 1000 ms, and the test counts on the one scheduled first running
    // first. The lambda captures second by reference, so it must be assigned before time moves.
    auto first = NSTimer::scheduledTimerWithTimeInterval(1.0, false, [&](const auto&) {
        log.push_back("first");
        second->invalidate();
    });
    second = NSTimer::scheduledTimerWithTimeInterval(1.0, false, [&](const auto&) { log.push_back("second"); });
    advance(2);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

TEST_F(TimerTest, WallTimeJumpFiresNoTimer) {
    int ticks = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(60, false, [&](const auto&) { ++ticks; });
    // Deadlines are monotonic, so moving the wall clock an hour ahead makes nothing due, and
    // fireDate() shifts along with it. The later jump two hours back does not delay the timer
    // either: it fires after 59.9 + 0.1 = 60 s.
    platform::VirtualClock::setWallTime(NSDate::date().dateByAddingTimeInterval(3600));
    runUntilIdle();
    EXPECT_EQ(ticks, 0);
    EXPECT_DOUBLE_EQ(timer->fireDate().timeIntervalSinceNow(), 60);
    platform::VirtualClock::setWallTime(NSDate::date().dateByAddingTimeInterval(-7200));
    advance(59.9);
    EXPECT_EQ(ticks, 0);
    advance(0.1);
    EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, NonPositiveIntervalIsClampedAndDoesNotSpin) {
    int ticks = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0, true, [&](const auto&) { ++ticks; });
    runUntilIdle();
    // No time passes in runUntilIdle(), so the next fire, 0.1 ms later, is not yet due. With a
    // true interval of 0 the timer would stay due and the loop would not settle.
    EXPECT_EQ(ticks, 1);  // due at once, then every 0.1 ms
    advance(0.001);
    // One millisecond holds ten intervals of 0.1 ms, which with the first tick makes 11.
    EXPECT_EQ(ticks, 11);
    timer->invalidate();
}

}  // namespace
