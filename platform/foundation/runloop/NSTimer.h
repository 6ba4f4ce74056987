#pragma once
// Timers on the run loop's clock.
//
// A repeating timer keeps its own schedule: each fire is the previous scheduled fire plus the
// interval, whatever the delay of the callback, and a timer that missed several fires (its
// mode was not served, the loop was busy) fires once and goes on with the next fire after now.
// A timer keeps its target, block and user info until it is invalidated; the run loop keeps
// the timer while it is scheduled. A non-repeating timer invalidates itself after it fired.

#include <functional>
#include <memory>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Selector.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/foundation/values/Value.h"

class NSTimer : public NSObject, public platform::RunLoopTimerSource {
public:
    using Block = std::function<void(const std::shared_ptr<NSTimer>& timer)>;

    // Scheduled on the current run loop in the default mode. The selector receives the timer.
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(NSTimeInterval interval,
                                                                   const std::shared_ptr<NSObject>& target,
                                                                   SEL selector, Value userInfo, bool repeats);
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(NSTimeInterval interval, bool repeats,
                                                                   Block block);
    // Not scheduled: add it with NSRunLoop::addTimerForMode. Its fire date is now + interval.
    static std::shared_ptr<NSTimer> timerWithTimeInterval(NSTimeInterval interval,
                                                          const std::shared_ptr<NSObject>& target, SEL selector,
                                                          Value userInfo, bool repeats);
    static std::shared_ptr<NSTimer> timerWithTimeInterval(NSTimeInterval interval, bool repeats, Block block);

    // Runs the action now, synchronously, without touching the schedule; a non-repeating
    // timer is invalidated afterwards. Nothing happens on an invalid timer.
    void fire();
    // Stops the timer for good and releases its target, block and user info.
    void invalidate();
    bool isValid() const { return valid_; }

    // Nil after invalidation.
    Value userInfo() const { return userInfo_; }
    // The next scheduled fire.
    NSDate fireDate() const;
    // Moves the next fire (and, for a repeating timer, the schedule after it).
    void setFireDate(NSDate date);
    // The interval of a repeating timer; 0 for a non-repeating one.
    NSTimeInterval timeInterval() const;
    bool repeats() const { return repeats_; }

    // Use the factories above.
    NSTimer(NSTimeInterval interval, bool repeats);

protected:
    void runLoopTimerFired() override;
    void runLoopDropped() override { invalidate(); }

private:
    friend class NSRunLoop;
    void performAction();

    bool valid_ = true;
    bool repeats_;
    std::int64_t intervalNanos_;
    // The first fire while the timer is on no run loop.
    std::int64_t pendingFireNanos_;
    std::weak_ptr<NSRunLoop> runLoop_;
    TargetAction targetAction_;
    Block block_;
    Value userInfo_;
};
