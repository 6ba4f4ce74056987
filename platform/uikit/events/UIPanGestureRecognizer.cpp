/*
 * Turns finger movement into a pan, with a variant that must start near a window edge. Touch
 * events store the centre of the fingers with its time; translation is the way from start_ to the
 * present centre, and velocity comes from the recent samples. When a finger joins or leaves,
 * start_ is shifted along with the centre. Points are kept in window coordinates and converted per
 * query. reset() has to run between gestures, because tracking_ decides whether a touch opens a
 * new one.
 */
#include "platform/uikit/events/UIPanGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/events/GestureConstants.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/UIWindow.h"

KELO_CLASS(UIPanGestureRecognizer) {}
KELO_CLASS(UIScreenEdgePanGestureRecognizer) {}

CGPoint UIPanGestureRecognizer::current() const {
    return trackedTouches().empty() ? last_ : centroid(trackedTouches());
}

void UIPanGestureRecognizer::addSample(double time) {
    last_ = current();
    samples_.push_back({last_, time});
    // Looks at the second sample, so one older than the window may stay at the front, and trimming
    // never goes below two.
    while (samples_.size() > 2 && time - samples_[1].time > platform::gesture::kPanVelocityWindow) {
        samples_.pop_front();
    }
}

CGPoint UIPanGestureRecognizer::translationInView(const std::shared_ptr<UIView>& view) const {
    const CGPoint a = windowPointInView(start_, view);
    // Both ends go through the view's present geometry, so its position cancels out while its
    // scale and rotation count.
    const CGPoint b = windowPointInView(current(), view);
    return {b.x - a.x, b.y - a.y};
}

void UIPanGestureRecognizer::setTranslationInView(CGPoint translation, const std::shared_ptr<UIView>& view) {
    // Move the start so that the translation in the view reads as given.
    const CGPoint now = current();
    if (!view) {
        // With the centre at x 150 and a translation of 20, start_.x becomes 130. The samples stay
        // as they are, so the velocity is not affected.
        start_ = {now.x - translation.x, now.y - translation.y};
        return;
    }
    const CGPoint nowInView = windowPointInView(now, view);
    const CGPoint startInView{nowInView.x - translation.x, nowInView.y - translation.y};
    auto window = view->window();
    start_ = window ? view->convertPointToView(startInView, window.get()) : startInView;
}

CGPoint UIPanGestureRecognizer::velocityInView(const std::shared_ptr<UIView>& view) const {
    if (samples_.size() < 2) return {};
    const Sample& last = samples_.back();
    const Sample* first = &samples_.front();
    // Finds the oldest sample within the window. The last one always qualifies; if it is the only
    // one, dt is 0 and the velocity is zero, as after a finger rests before lifting. Moving from x
    // 100 to 110 in 0.05 s, both within the window, gives 200 points per second.
    for (const auto& s : samples_) {
        if (last.time - s.time <= platform::gesture::kPanVelocityWindow) {
            first = &s;
            break;
        }
    }
    const double dt = last.time - first->time;
    if (dt <= 0) return {};
    const CGPoint a = windowPointInView(first->point, view);
    const CGPoint b = windowPointInView(last.point, view);
    return {(b.x - a.x) / dt, (b.y - a.y) / dt};
}

void UIPanGestureRecognizer::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    const double now = event ? event->timestamp() : CACurrentMediaTime();
    if (!tracking_) {
        tracking_ = true;
        start_ = current();
        // tracking_ is already set, so a finger added after a refused start is not tested as a new
        // start.
        if (state() == UIGestureRecognizerStatePossible && !acceptsStart(start_)) {
            setState(UIGestureRecognizerStateFailed);
            return;
        }
        samples_.clear();
    } else {
        // A finger more moves the centre: keep the translation where it was.
        const CGPoint before = last_;
        // With start_ at x 100 and one finger at 120, a second finger at 180 puts the centre at
        // 150. start_ moves by 30 to 130, and the translation stays 20.
        const CGPoint after = current();
        start_.x += after.x - before.x;
        start_.y += after.y - before.y;
    }
    (void)touches;
    addSample(now);
}

void UIPanGestureRecognizer::touchesMoved(const UITouchSet&, const UIEventRef& event) {
    // Sampled before the state changes, so targets told of Began or Changed read a velocity that
    // includes this move.
    addSample(event ? event->timestamp() : CACurrentMediaTime());
    const std::size_t down = trackedTouches().size();
    if (state() == UIGestureRecognizerStatePossible) {
        const CGPoint c = current();
        // The finger limits apply only to beginning; a running pan goes on with any number. start_
        // is not moved here, so the translation at Began already exceeds the hysteresis.
        if (down >= minimumTouches_ && down <= maximumTouches_ &&
            std::hypot(c.x - start_.x, c.y - start_.y) > platform::gesture::kPanHysteresis) {
            setState(UIGestureRecognizerStateBegan);
        }
    } else if (isRunning(state())) {
        setState(UIGestureRecognizerStateChanged);
    }
}

void UIPanGestureRecognizer::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    addSample(event ? event->timestamp() : CACurrentMediaTime());
    // The lifted touches are still tracked at this point, so more tracked than lifted means that
    // some stay down.
    if (trackedTouches().size() > touches.size()) {
        // Fingers remain: the centre jumps, the translation does not.
        UITouchSet remaining;
        for (const auto& t : trackedTouches()) {
            if (std::find(touches.begin(), touches.end(), t) == touches.end()) remaining.push_back(t);
        }
        // With fingers at x 100 and 200, lifting the second takes the centre from 150 to 100, so
        // start_ moves 50 to the left as well.
        const CGPoint before = current();
        const CGPoint after = centroid(remaining);
        start_.x += after.x - before.x;
        start_.y += after.y - before.y;
        return;
    }
    if (isRunning(state())) {
        setState(UIGestureRecognizerStateEnded);
    } else if (state() == UIGestureRecognizerStatePossible) {
        setState(UIGestureRecognizerStateFailed);
    }
}

void UIPanGestureRecognizer::touchesCancelled(const UITouchSet&, const UIEventRef&) {
    setState(isRunning(state()) ? UIGestureRecognizerStateCancelled : UIGestureRecognizerStateFailed);
}

// Without samples velocityInView() gives zero, so the final velocity has to be read before this.
void UIPanGestureRecognizer::reset() {
    tracking_ = false;
    samples_.clear();
}

// Being near one of the chosen edges is enough. A point beyond the edge passes too, as its
// distance is then negative.
bool UIScreenEdgePanGestureRecognizer::acceptsStart(CGPoint p) const {
    std::shared_ptr<UIWindow> window = trackedTouches().empty() ? nullptr : trackedTouches().front()->window();
    // Without a window there is no edge to measure from, so the start is refused and
    // touchesBegan() fails the pan.
    if (!window) return false;
    const CGRect b = window->bounds();
    const double w = platform::gesture::kScreenEdgeWidth;
    if ((edges_ & UIRectEdgeLeft) && p.x - CGRectGetMinX(b) <= w) return true;
    if ((edges_ & UIRectEdgeRight) && CGRectGetMaxX(b) - p.x <= w) return true;
    if ((edges_ & UIRectEdgeTop) && p.y - CGRectGetMinY(b) <= w) return true;
    if ((edges_ & UIRectEdgeBottom) && CGRectGetMaxY(b) - p.y <= w) return true;
    return false;
}
