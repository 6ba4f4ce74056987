#pragma once
// Timers that run a block. The timer's target is one process-wide object and its user info a
// copy of the block, so the timer keeps alive only the block and what it captures, never the
// object that made it (the chat poll timer is made this way).

#include <functional>
#include <memory>

#include "platform/foundation/values/NSDate.h"

class NSTimer;

namespace NSTimer_Block {

using TimerBlock = std::function<void()>;

// Scheduled on the current run loop; runs the block on every firing.
std::shared_ptr<NSTimer> kl_scheduledTimerWithTimeInterval(NSTimeInterval interval, TimerBlock block, bool repeats);
// The same timer, not scheduled.
std::shared_ptr<NSTimer> kl_timerWithTimeInterval(NSTimeInterval interval, TimerBlock block, bool repeats);
// The timers' action: runs the block kept in the timer's user info, when there is one.
void executeTimerBlock(const std::shared_ptr<NSTimer>& timer);

}  // namespace NSTimer_Block
