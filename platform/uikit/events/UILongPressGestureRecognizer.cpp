/*
 * Recognises a press by a timer, not by a touch event: it starts once enough fingers are down, and
 * its firing asks for Began. Until then an extra finger, a lift or too long a move stops the timer
 * and fails the gesture. After that, moves and lifts report Changed and Ended.
 */
#include "platform/uikit/events/UILongPressGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/view/AnimationEngine.h"
#include "platform/uikit/view/CAAnimation.h"

KELO_CLASS(UILongPressGestureRecognizer) {}

// Also runs when no timer was ever set, so unscheduleSource() has to accept an empty handle.
void UILongPressGestureRecognizer::cancelTimer() {
    platform::unscheduleSource(timer_);
    timer_.reset();
    timing_ = false;
}

void UILongPressGestureRecognizer::touchesBegan(const UITouchSet&, const UIEventRef&) {
    if (state() != UIGestureRecognizerStatePossible) return;
    const std::size_t down = trackedTouches().size();
    if (down > touchesRequired_) {
        cancelTimer();
        setState(UIGestureRecognizerStateFailed);
        return;
    }
    if (down < touchesRequired_ || timing_) return;
    start_ = centroid(trackedTouches());
    timing_ = true;
    // The weak capture keeps the pending timer from holding the recogniser alive.
    std::weak_ptr<UILongPressGestureRecognizer> weak = self<UILongPressGestureRecognizer>();
    timer_ = platform::scheduleAtMediaTime(CACurrentMediaTime() + minimumPressDuration_, [weak] {
        auto me = weak.lock();
        if (!me) return;
        me->timing_ = false;
        if (me->state() == UIGestureRecognizerStatePossible) me->setState(UIGestureRecognizerStateBegan);
    });
}

void UILongPressGestureRecognizer::touchesMoved(const UITouchSet&, const UIEventRef&) {
    if (state() == UIGestureRecognizerStatePossible) {
        const CGPoint c = centroid(trackedTouches());
        // With a limit of 10, a shift of (6, 8) is exactly 10 and passes. While too few fingers
        // are down, movement is not measured.
        if (timing_ && std::hypot(c.x - start_.x, c.y - start_.y) > allowableMovement_) {
            cancelTimer();
            setState(UIGestureRecognizerStateFailed);
        }
    } else if (isRunning(state())) {
        setState(UIGestureRecognizerStateChanged);
    }
}

// The first lift decides, even if other fingers stay down.
void UILongPressGestureRecognizer::touchesEnded(const UITouchSet&, const UIEventRef&) {
    if (state() == UIGestureRecognizerStatePossible) {
        cancelTimer();
        setState(UIGestureRecognizerStateFailed);
    } else if (isRunning(state())) {
        setState(UIGestureRecognizerStateEnded);
    }
}

void UILongPressGestureRecognizer::touchesCancelled(const UITouchSet&, const UIEventRef&) {
    cancelTimer();
    setState(isRunning(state()) ? UIGestureRecognizerStateCancelled : UIGestureRecognizerStateFailed);
}

// A timer left over from one touch could otherwise begin the next press too early.
void UILongPressGestureRecognizer::reset() { cancelTimer(); }
