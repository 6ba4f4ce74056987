/*
 * Turns the distance between two fingers into a scale and a rate of change. The second touch-down
 * stores a reference distance and a base scale; each move then derives the scale from both and
 * drives the state from Possible to Began and Changed. A lift or cancellation closes the gesture,
 * and reset puts the scale back to 1.
 */
#include "platform/uikit/events/UIPinchGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/events/GestureConstants.h"
#include "platform/uikit/view/CAAnimation.h"

KELO_CLASS(UIPinchGestureRecognizer) {}

// Only the first two tracked touches count. With fewer it gives 0, which touchesMoved refuses to
// divide by.
double UIPinchGestureRecognizer::spread() const {
    const auto& t = trackedTouches();
    if (t.size() < 2) return 0;
    const CGPoint a = t[0]->windowLocation(), b = t[1]->windowLocation();
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Rebases a running pinch: with the fingers 200 apart, setScale(1) makes 200 the reference, so
// spreading them to 220 reports 1.1.
void UIPinchGestureRecognizer::setScale(CGFloat scale) {
    scale_ = base_ = scale;
    startSpread_ = spread();
}

void UIPinchGestureRecognizer::touchesBegan(const UITouchSet&, const UIEventRef& event) {
    // A third finger fails only a pinch that has not begun; a running one just ignores moves until
    // two fingers are tracked again.
    if (trackedTouches().size() > 2 && state() == UIGestureRecognizerStatePossible) {
        setState(UIGestureRecognizerStateFailed);
        return;
    }
    if (trackedTouches().size() == 2) {
        startSpread_ = spread();
        base_ = scale_;
        lastTime_ = eventTime(event);
    }
}

void UIPinchGestureRecognizer::touchesMoved(const UITouchSet&, const UIEventRef& event) {
    if (trackedTouches().size() != 2 || startSpread_ <= 0) return;
    const double now = eventTime(event);
    const CGFloat next = base_ * spread() / startSpread_;
    // Needs the old scale_, so it comes before the assignment below. Two moves with equal times
    // keep the previous velocity instead of dividing by zero.
    if (now > lastTime_) velocity_ = (next - scale_) / (now - lastTime_);
    lastTime_ = now;
    scale_ = next;
    if (state() == UIGestureRecognizerStatePossible) {
        // Measured relative to base_, so a scale set beforehand, say 2, does not count as
        // movement.
        if (std::fabs(scale_ / base_ - 1) > platform::gesture::kPinchThreshold) setState(UIGestureRecognizerStateBegan);
    } else if (isRunning(state())) {
        setState(UIGestureRecognizerStateChanged);
    }
}

void UIPinchGestureRecognizer::touchesEnded(const UITouchSet& touches, const UIEventRef&) {
    if (isRunning(state())) {
        setState(UIGestureRecognizerStateEnded);
    } else if (state() == UIGestureRecognizerStatePossible && trackedTouches().size() <= touches.size()) {
        setState(UIGestureRecognizerStateFailed);
    }
}

void UIPinchGestureRecognizer::touchesCancelled(const UITouchSet&, const UIEventRef&) {
    setState(isRunning(state()) ? UIGestureRecognizerStateCancelled : UIGestureRecognizerStateFailed);
}

void UIPinchGestureRecognizer::reset() {
    scale_ = base_ = 1;
    startSpread_ = 0;
    velocity_ = 0;
}
