#pragma once
// A timer tied to the screen's refresh: 60 frames a second on the one clock, frame k falling
// at k / 60 s of monotonic time. The link calls its target on the frames it is due, in the
// modes of the run loops it was added to; with a frame interval of n it is due every n-th
// frame, the first one n frames after it was added (or resumed), and the run loop wakes only
// for those frames. Frames missed while the mode was not served (a scroll view tracking
// in front of a default-mode link) merge into one call when the mode is served again.
//
// The link holds its target until it is invalidated (as an NSTimer does); the run loop keeps
// the link while it is scheduled. A paused link keeps its run loops and modes but is not
// scheduled. Main thread only.
//
//     link = CADisplayLink::displayLinkWithTarget(self<Header>(), SEL("tick", &Header::tick));
//     link->setFrameInterval(60);                     // once a second
//     link->addToRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
//     ...
//     link->invalidate();

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Selector.h"
#include "platform/foundation/runloop/NSRunLoop.h"

class CADisplayLink : public NSObject, public platform::RunLoopTimerSource {
public:
    static constexpr int kFramesPerSecond = 60;

    // The selector receives the link (or takes no argument).
    static std::shared_ptr<CADisplayLink> displayLinkWithTarget(const std::shared_ptr<NSObject>& target, SEL selector);

    // Schedules the link on the loop in the mode (further calls add modes). Nothing happens on
    // an invalidated link.
    void addToRunLoop(const std::shared_ptr<NSRunLoop>& runLoop, const std::string& mode);
    // Takes the link off its run loop for good and lets go of the target.
    void invalidate();
    bool isValid() const { return valid_; }

    bool paused() const { return paused_; }
    void setPaused(bool paused);
    // Frames between calls, at least 1 (a smaller value counts as 1).
    long frameInterval() const { return frameInterval_; }
    void setFrameInterval(long frames);

    // The monotonic time (seconds) of the frame of the last call; 0 before the first.
    double timestamp() const { return timestamp_; }
    // The time between two frames.
    double duration() const { return 1.0 / kFramesPerSecond; }

    // The monotonic nanoseconds of frame k, and the first frame after a moment.
    static std::int64_t nanosOfFrame(std::int64_t frame);
    static std::int64_t firstFrameAfter(std::int64_t nanos);

protected:
    void runLoopTimerFired() override;
    void runLoopDropped() override { invalidate(); }

private:
    std::int64_t firstDueFrame() const;
    void scheduleFrom(std::int64_t frame);

    bool valid_ = true;
    bool paused_ = false;
    long frameInterval_ = 1;
    std::int64_t nextFrame_ = 0;
    double timestamp_ = 0;
    std::weak_ptr<NSRunLoop> runLoop_;
    TargetAction targetAction_;
};
using CADisplayLinkRef = std::shared_ptr<CADisplayLink>;
