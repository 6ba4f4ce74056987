#pragma once
// Fingers for the headless driver and tests: touch-downs, moves and lifts at screen points
// (for full-screen windows, window points), sent as events the way the screen would send
// them. A touch-down finds the frontmost visible window whose hit test takes the point (a
// pending commit of the view tree runs first, so frames are current); a touch-down that hits
// no window is dropped (its finger id is still valid and its later calls do nothing). A
// touch-down close in time and place to the previous lift counts as the next tap of a
// multi-tap. No time passes: tests move the virtual clock between calls.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/events/UITouch.h"

namespace platform {

class TouchInjector {
public:
    using Finger = int;

    Finger down(CGPoint screenPoint);
    // Several fingers in one event.
    std::vector<Finger> down(const std::vector<CGPoint>& screenPoints);
    void move(Finger finger, CGPoint screenPoint);
    void move(const std::vector<std::pair<Finger, CGPoint>>& moves);
    // Lifts where the finger is (or first moves it to the point given).
    void up(Finger finger);
    void up(Finger finger, CGPoint screenPoint);
    void up(const std::vector<Finger>& fingers);
    void cancel(Finger finger);
    void cancelAll();

    // Down and up at one point.
    void tap(CGPoint screenPoint);
    // Down at `from`, `steps` moves on the straight line to `to`, up there.
    void drag(CGPoint from, CGPoint to, int steps = 4);

    // A shake of the device: motionBegan then motionEnded to the first responder (the key
    // window when there is none), each passing up the responder chain unless handled.
    static void shake();

    std::shared_ptr<UITouch> touch(Finger finger) const;
    std::size_t fingersDown() const { return fingers_.size(); }

private:
    void send(const std::vector<std::pair<std::shared_ptr<UITouch>, UITouchPhase>>& changes);
    CGPoint windowPoint(const std::shared_ptr<UITouch>& touch, CGPoint screenPoint) const;

    std::map<Finger, std::shared_ptr<UITouch>> fingers_;
    Finger next_ = 1;
    // The last lift, for tap counts.
    double lastUpTime_ = -1e9;
    CGPoint lastUpPoint_{};
    std::size_t lastTapCount_ = 0;
};

}  // namespace platform
