/*
 * Turns intervals and wall dates into deadlines on the monotonic clock and runs a timer's block or
 * target when its run loop calls back. A factory builds the timer with a pending fire time;
 * addTimerForMode() hands that time to the loop, which holds the schedule from then on.
 * runLoopTimerFired() books the next repeat and then runs the action. invalidate() is the final
 * state, which the firing and scheduling paths check through valid_.
 */
#include "platform/foundation/runloop/NSTimer.h"

#include <cmath>

#include "platform/foundation/runloop/Clock.h"

namespace {

// The shortest interval a timer accepts, as the original system does.
constexpr std::int64_t kTimerMinimumIntervalNanos = 100000;  // 0.1 ms

// Nanoseconds from now to a wall date, in whole microseconds (what an NSDate carries).
std::int64_t nanosUntil(NSDate date) {
    // Near 1.8 billion seconds, neighbouring doubles are about 0.24 microseconds apart, so the
    // difference carries noise that the rounding below removes.
    const double delta = date.timeIntervalSince1970() - platform::Clock::wallTime();
    return platform::secondsToNanos(std::round(delta * 1e6) / 1e6);
}

}  // namespace

// The first fire and the repeat interval are bounded differently: an interval of 0 is due now and
// then repeats every 100000 ns, and a negative one behaves the same.
NSTimer::NSTimer(NSTimeInterval interval, bool repeats)
    : repeats_(repeats),
      intervalNanos_(std::max(kTimerMinimumIntervalNanos, platform::secondsToNanos(interval))),
      pendingFireNanos_(platform::Clock::monotonicNanos() + std::max<std::int64_t>(0, platform::secondsToNanos(interval))) {}

std::shared_ptr<NSTimer> NSTimer::timerWithTimeInterval(NSTimeInterval interval, const std::shared_ptr<NSObject>& target,
                                                        SEL selector, Value userInfo, bool repeats) {
    auto timer = std::make_shared<NSTimer>(interval, repeats);
    timer->targetAction_ = TargetAction(target, std::move(selector), TargetAction::Hold::Strong);
    timer->userInfo_ = std::move(userInfo);
    return timer;
}

std::shared_ptr<NSTimer> NSTimer::timerWithTimeInterval(NSTimeInterval interval, bool repeats, Block block) {
    auto timer = std::make_shared<NSTimer>(interval, repeats);
    timer->block_ = std::move(block);
    return timer;
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(NSTimeInterval interval,
                                                                 const std::shared_ptr<NSObject>& target, SEL selector,
                                                                 Value userInfo, bool repeats) {
    auto timer = timerWithTimeInterval(interval, target, std::move(selector), std::move(userInfo), repeats);
    NSRunLoop::currentRunLoop()->addTimerForMode(timer, NSDefaultRunLoopMode);
    return timer;
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(NSTimeInterval interval, bool repeats, Block block) {
    auto timer = timerWithTimeInterval(interval, repeats, std::move(block));
    NSRunLoop::currentRunLoop()->addTimerForMode(timer, NSDefaultRunLoopMode);
    return timer;
}

void NSRunLoop::addTimerForMode(const std::shared_ptr<NSTimer>& timer, const std::string& mode) {
    if (!timer || !timer->isValid()) return;
    // A timer already on this loop keeps its current fire time when it is added for a further
    // mode.
    const std::int64_t fire = isScheduled(*timer) ? timer->scheduledFireNanos() : timer->pendingFireNanos_;
    timer->runLoop_ = self<NSRunLoop>();
    schedule(timer, fire, {mode});
}

void NSTimer::runLoopTimerFired() {
    auto keepAlive = self<NSTimer>();
    if (!valid_) return;
    if (repeats_) {
        // Booked before the action runs, so that setFireDate() or invalidate() called inside the
        // action has the last word.
        if (auto loop = runLoop_.lock()) loop->schedule(keepAlive, nextFireOnGrid(intervalNanos_));
    }
    performAction();
    // A one-shot timer given a new fire date by its own action stays on.
    auto loop = runLoop_.lock();
    if (!repeats_ && !(loop && loop->isScheduled(*this))) invalidate();
}

void NSTimer::fire() {
    if (!valid_) return;
    auto keepAlive = self<NSTimer>();
    performAction();
    if (!repeats_) invalidate();
}

void NSTimer::performAction() {
    // Local copies: the action may invalidate the timer, which lets go of them.
    auto block = block_;
    auto targetAction = targetAction_;
    if (block) {
        block(self<NSTimer>());
    } else {
        targetAction.send(Value(self<NSTimer>()));
    }
}

void NSTimer::invalidate() {
    if (!valid_) return;
    // Cleared first, so that a nested call, say from a released target's destructor, returns at
    // the check above.
    valid_ = false;
    // Unscheduling can drop the loop's reference, perhaps the last one, while members are still to
    // be cleared.
    auto keepAlive = self<NSTimer>();
    if (auto loop = runLoop_.lock()) loop->unschedule(*this);
    targetAction_.release();
    block_ = nullptr;
    userInfo_ = Value();
}

// Adds the remaining monotonic time to the current wall time, so after a wall clock jump a timer
// with 60 s left still reports a date 60 s from now.
NSDate NSTimer::fireDate() const {
    auto loop = runLoop_.lock();
    const std::int64_t fire = loop && loop->isScheduled(*this) ? scheduledFireNanos() : pendingFireNanos_;
    return NSDate::date().dateByAddingTimeInterval(platform::nanosToSeconds(fire - platform::Clock::monotonicNanos()));
}

void NSTimer::setFireDate(NSDate date) {
    if (!valid_) return;
    const std::int64_t fire = platform::Clock::monotonicNanos() + nanosUntil(date);
    // On a loop (even inside its own action) the timer moves; otherwise the date waits for
    // addTimerForMode.
    if (auto loop = runLoop_.lock()) {
        loop->schedule(self<NSTimer>(), fire);
    } else {
        pendingFireNanos_ = fire;
    }
}

NSTimeInterval NSTimer::timeInterval() const {
    return repeats_ ? platform::nanosToSeconds(intervalNanos_) : 0;
}
