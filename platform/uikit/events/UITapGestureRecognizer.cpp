/*
 * Counts taps up to the required number. A touch-down opens a tap and records where each finger
 * landed, and the last lift closes it and either recognises the gesture or starts a timer for the
 * next tap. Straying, a wrong finger count or the timer running out fails it, and reset clears the
 * counters for the next attempt.
 */
#include "platform/uikit/events/UITapGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/events/GestureConstants.h"
#include "platform/uikit/view/AnimationEngine.h"
#include "platform/uikit/view/CAAnimation.h"

KELO_CLASS(UITapGestureRecognizer) {}

namespace {
double distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

void UITapGestureRecognizer::cancelTimer() {
    platform::unscheduleSource(gapTimer_);
    gapTimer_.reset();
}

bool UITapGestureRecognizer::movedTooFar() const {
    for (const auto& [touch, down] : downs_) {
        if (distance(touch->windowLocation(), down) > platform::gesture::kTapMaxMovement) return true;
    }
    return false;
}

void UITapGestureRecognizer::touchesBegan(const UITouchSet& touches, const UIEventRef&) {
    if (state() != UIGestureRecognizerStatePossible || taps_ >= tapsRequired_) return;
    // The timer must stop here: taps_ is already above 0 during a second tap, so its callback
    // would fail the gesture with the finger still down.
    cancelTimer();
    for (const auto& t : touches) downs_.emplace_back(t, t->windowLocation());
    if (!inTap_) {
        inTap_ = true;
        maxTouches_ = 0;
        tapDown_ = centroid(trackedTouches());
        if (taps_ == 0) {
            firstDown_ = tapDown_;
        } else if (distance(tapDown_, firstDown_) > platform::gesture::kMultiTapMaxDistance) {
            setState(UIGestureRecognizerStateFailed);
            return;
        }
    }
    // Keeps the highest count, since fingers may land one after another.
    maxTouches_ = std::max(maxTouches_, trackedTouches().size());
    if (maxTouches_ > touchesRequired_) setState(UIGestureRecognizerStateFailed);
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet&, const UIEventRef&) {
    if (state() != UIGestureRecognizerStatePossible || !inTap_) return;
    if (movedTooFar()) setState(UIGestureRecognizerStateFailed);
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& touches, const UIEventRef&) {
    if (state() != UIGestureRecognizerStatePossible || !inTap_) return;
    if (movedTooFar()) {
        setState(UIGestureRecognizerStateFailed);
        return;
    }
    // The lifted touches are still among the tracked ones here, so a larger tracked count means
    // others remain down.
    if (trackedTouches().size() > touches.size()) return;  // fingers still down
    inTap_ = false;
    downs_.clear();
    // Catches too few fingers; too many already failed at touch-down.
    if (maxTouches_ != touchesRequired_) {
        setState(UIGestureRecognizerStateFailed);
        return;
    }
    ++taps_;
    // With two taps required, the first lift makes taps_ 1 and goes on to the timer, and the
    // second makes it 2 and recognises.
    if (taps_ >= tapsRequired_) {
        setState(UIGestureRecognizerStateRecognized);
        return;
    }
    // The weak pointer keeps a pending timer from extending the recogniser's life.
    std::weak_ptr<UITapGestureRecognizer> weak = self<UITapGestureRecognizer>();
    gapTimer_ = platform::scheduleAtMediaTime(CACurrentMediaTime() + platform::gesture::kMultiTapInterval, [weak] {
        auto me = weak.lock();
        if (me && me->state() == UIGestureRecognizerStatePossible && me->isAwaitingMoreTouches()) {
            me->setState(UIGestureRecognizerStateFailed);
        }
    });
}

void UITapGestureRecognizer::touchesCancelled(const UITouchSet&, const UIEventRef&) {
    setState(UIGestureRecognizerStateFailed);
}

void UITapGestureRecognizer::reset() {
    cancelTimer();
    downs_.clear();
    taps_ = 0;
    maxTouches_ = 0;
    inTap_ = false;
}
