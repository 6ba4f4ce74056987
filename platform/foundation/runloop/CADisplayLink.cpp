/*
 * Places a repeating timer on a grid of 60 frames per second of monotonic time. Adding the link or
 * resuming it picks the first due frame and gives the run loop its deadline; a firing then
 * schedules its successor and calls the target. nextFrame_ carries the due frame between these
 * steps. The loop is held weakly, so nothing more is scheduled once it is gone.
 */
#include "platform/foundation/runloop/CADisplayLink.h"

#include <algorithm>

#include "platform/foundation/runloop/Clock.h"

namespace {

constexpr std::int64_t kDisplayLinkNanosPerSecond = 1000000000;

}  // namespace

std::int64_t CADisplayLink::nanosOfFrame(std::int64_t frame) {
    // Whole seconds first, so the product cannot overflow on a long uptime.
    const std::int64_t seconds = frame / kFramesPerSecond;
    const std::int64_t rest = frame % kFramesPerSecond;
    return seconds * kDisplayLinkNanosPerSecond + rest * kDisplayLinkNanosPerSecond / kFramesPerSecond;
}

std::int64_t CADisplayLink::firstFrameAfter(std::int64_t nanos) {
    // Rounding down can leave this estimate at or before the moment, and the loop steps past it:
    // 16666666 starts at frame 0, frame 1 falls exactly on it, so the result is 2.
    std::int64_t frame = nanos / kDisplayLinkNanosPerSecond * kFramesPerSecond +
                         nanos % kDisplayLinkNanosPerSecond * kFramesPerSecond / kDisplayLinkNanosPerSecond;
    while (nanosOfFrame(frame) <= nanos) ++frame;
    return frame;
}

std::shared_ptr<CADisplayLink> CADisplayLink::displayLinkWithTarget(const std::shared_ptr<NSObject>& target, SEL selector) {
    auto link = alloc<CADisplayLink>();
    link->targetAction_ = TargetAction(target, std::move(selector), TargetAction::Hold::Strong);
    return link;
}

void CADisplayLink::addToRunLoop(const std::shared_ptr<NSRunLoop>& runLoop, const std::string& mode) {
    if (!valid_ || !runLoop) return;
    auto current = runLoop_.lock();
    if (current && current != runLoop) current->unschedule(*this);
    const bool scheduled = current == runLoop && runLoop->isScheduled(*this);
    runLoop_ = runLoop;
    if (paused_) {
        // Remembered for the resume: the mode joins the source's modes without a deadline.
        runLoop->schedule(self<CADisplayLink>(), nanosOfFrame(firstFrameAfter(platform::Clock::monotonicNanos())), {mode});
        runLoop->unschedule(*this);
        return;
    }
    // Another mode on the same loop keeps the pending deadline; counting afresh would push the
    // next call back.
    if (scheduled) {
        runLoop->schedule(self<CADisplayLink>(), scheduledFireNanos(), {mode});
        return;
    }
    nextFrame_ = firstDueFrame();
    runLoop->schedule(self<CADisplayLink>(), nanosOfFrame(nextFrame_), {mode});
}

std::int64_t CADisplayLink::firstDueFrame() const {
    // n frames counted from now: the first call of a once-a-second link comes after a second.
    return firstFrameAfter(platform::Clock::monotonicNanos()) + frameInterval_ - 1;
}

void CADisplayLink::scheduleFrom(std::int64_t frame) {
    auto loop = runLoop_.lock();
    if (!loop) return;
    nextFrame_ = frame;
    loop->schedule(self<CADisplayLink>(), nanosOfFrame(nextFrame_));
}

void CADisplayLink::runLoopTimerFired() {
    auto keepAlive = self<CADisplayLink>();
    if (!valid_ || paused_) return;
    const std::int64_t now = platform::Clock::monotonicNanos();
    const std::int64_t fired = nextFrame_;
    // The next due frame after now: frames missed meanwhile merge into this call.
    std::int64_t next = fired + frameInterval_;
    // Skips whole intervals to keep the phase. With interval 60 and frame 60 fired at 4.5 s, next
    // is 120 and behind is 271 - 120 = 151, rounded up to 180, which gives frame 300 at 5 s.
    if (nanosOfFrame(next) <= now) {
        const std::int64_t behind = firstFrameAfter(now) - next;
        next += (behind + frameInterval_ - 1) / frameInterval_ * frameInterval_;
    }
    // Comes before the call, so a target that pauses or invalidates the link takes this deadline
    // off again.
    scheduleFrom(next);
    timestamp_ = platform::nanosToSeconds(nanosOfFrame(fired));
    // A copy, because invalidate() during the call releases targetAction_.
    auto action = targetAction_;
    action.send(Value(keepAlive));
}

void CADisplayLink::invalidate() {
    if (!valid_) return;
    valid_ = false;
    auto keepAlive = self<CADisplayLink>();
    if (auto loop = runLoop_.lock()) loop->unschedule(*this);
    targetAction_.release();
}

void CADisplayLink::setPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    if (!valid_) return;
    auto loop = runLoop_.lock();
    if (!loop) return;
    if (paused) {
        loop->unschedule(*this);
    } else {
        scheduleFrom(firstDueFrame());
    }
}

void CADisplayLink::setFrameInterval(long frames) {
    // runLoopTimerFired divides by this value, so it must not be zero. A frame already scheduled
    // keeps its deadline.
    frameInterval_ = std::max(1L, frames);
}
