/*
 * Recognises a swipe as one discrete event. The first touch-down starts the clock, each touch-down
 * retakes the starting centre, and every move or lift goes through check, which recognises, fails
 * or keeps waiting. reset must clear started_ before the next gesture, or the old start time would
 * carry over.
 */
#include "platform/uikit/events/UISwipeGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/events/GestureConstants.h"
#include "platform/uikit/view/CAAnimation.h"

KELO_CLASS(UISwipeGestureRecognizer) {}

void UISwipeGestureRecognizer::touchesBegan(const UITouchSet&, const UIEventRef& event) {
    if (state() != UIGestureRecognizerStatePossible) return;
    if (!started_) {
        started_ = true;
        startTime_ = eventTime(event);
        maxTouches_ = 0;
    }
    // Retaken for each new finger, because one landing at x 200 beside one at 100 shifts the
    // centre to 150 without any movement. The start time is not retaken, so the limit counts from
    // the first finger.
    start_ = centroid(trackedTouches());
    maxTouches_ = std::max(maxTouches_, trackedTouches().size());
    if (maxTouches_ > touchesRequired_) setState(UIGestureRecognizerStateFailed);
}

void UISwipeGestureRecognizer::check(double now) {
    if (state() != UIGestureRecognizerStatePossible) return;
    // No timer runs here: an overlong swipe fails at its next move or lift.
    if (now - startTime_ > platform::gesture::kSwipeMaxDuration) {
        setState(UIGestureRecognizerStateFailed);
        return;
    }
    if (trackedTouches().size() != touchesRequired_) return;
    const CGPoint c = centroid(trackedTouches());
    const double dx = c.x - start_.x, dy = c.y - start_.y;
    struct Way {
        UISwipeGestureRecognizerDirection bit;
        double along, across;
    };
    // y grows downwards, so up is -dy. For dx 60 and dy -5, Right gets along 60 and across -5,
    // while Up gets only along 5 and across 60.
    const Way ways[] = {{UISwipeGestureRecognizerDirectionRight, dx, dy},
                        {UISwipeGestureRecognizerDirectionLeft, -dx, dy},
                        {UISwipeGestureRecognizerDirectionUp, -dy, dx},
                        {UISwipeGestureRecognizerDirectionDown, dy, dx}};
    for (const auto& w : ways) {
        if (!(direction_ & w.bit)) continue;
        if (w.along >= platform::gesture::kSwipeMinDistance &&
            std::fabs(w.across) <= w.along * platform::gesture::kSwipeMaxDeviation) {
            setState(UIGestureRecognizerStateRecognized);
            return;
        }
    }
}

void UISwipeGestureRecognizer::touchesMoved(const UITouchSet&, const UIEventRef& event) { check(eventTime(event)); }

void UISwipeGestureRecognizer::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    // The lift position gets a last check, so a swipe that completes just then still counts.
    check(eventTime(event));
    if (state() == UIGestureRecognizerStatePossible && trackedTouches().size() <= touches.size()) {
        setState(UIGestureRecognizerStateFailed);
    }
}

void UISwipeGestureRecognizer::touchesCancelled(const UITouchSet&, const UIEventRef&) {
    setState(UIGestureRecognizerStateFailed);
}
