/*
 * Scrolls, pages and zooms content by moving the origin of the view's own bounds. Drags, motions
 * and setters pass through moveTo(), which updates the indicators and then tells the delegate. A
 * drag runs from panBegan() to panEnded(), which picks a resting offset and starts a deceleration.
 * Decelerations, animated offsets, zooms and scroll to top share one Motion, advanced by a
 * repeating timer until finishMotion() lands on the exact target and reports the end. Starting a
 * motion stops the previous one, so at most one runs at a time.
 */
#include "platform/uikit/scroll/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/uikit/events/UIControl.h"
#include "platform/uikit/events/UIPanGestureRecognizer.h"
#include "platform/uikit/events/UIPinchGestureRecognizer.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/CATransaction.h"
#include "platform/uikit/view/CAMediaTimingFunction.h"
#include "platform/uikit/view/UIWindow.h"

KELO_CLASS(UIScrollView) {
    cls.property("pagingEnabled", &Self::isPagingEnabled, &Self::setPagingEnabled);
    cls.property("scrollEnabled", &Self::isScrollEnabled, &Self::setScrollEnabled);
    cls.property("bounces", &Self::bounces, &Self::setBounces);
    cls.property("scrollsToTop", &Self::scrollsToTop, &Self::setScrollsToTop);
}

namespace {

// The scroll view's own pan: it tells the view when fingers come down and when the last one
// lifts, whether or not the touches become a drag.
class ScrollPanGestureRecognizer : public UIPanGestureRecognizer {
public:
    // The view hears of the finger before the pan handles it, so the start time and a caught
    // deceleration are settled by the time gestureRecognizerShouldBegin() asks about them.
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override {
        const bool first = trackedTouches().size() <= touches.size();
        if (first) {
            if (auto sv = std::dynamic_pointer_cast<UIScrollView>(view())) sv->trackingBegan();
        }
        UIPanGestureRecognizer::touchesBegan(touches, event);
    }
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override {
        // Counted before the base class handles the lift, since that may change the tracked
        // touches.
        const bool last = trackedTouches().size() <= touches.size();
        UIPanGestureRecognizer::touchesEnded(touches, event);
        if (last) endTracking();
    }
    void touchesCancelled(const UITouchSet& touches, const UIEventRef& event) override {
        UIPanGestureRecognizer::touchesCancelled(touches, event);
        endTracking();
    }
    void reset() override {
        UIPanGestureRecognizer::reset();
        endTracking();
    }

private:
    // One touch can get here twice, by its lift and again by reset(); trackingEnded() ignores the
    // second call.
    void endTracking() {
        if (auto sv = std::dynamic_pointer_cast<UIScrollView>(view())) sv->trackingEnded();
    }
};

// The delegate of a scroll view's own recognisers: the view's answers.
class OwnRecognizersDelegate : public UIGestureRecognizerDelegate {
public:
    // Weak because the scroll view owns this object through recognizerDelegate_; a strong pointer
    // back would keep both alive for ever.
    std::weak_ptr<UIScrollView> view;
    std::optional<bool> gestureRecognizerShouldReceiveTouch(const UIGestureRecognizerRef& recognizer,
                                                            const std::shared_ptr<UITouch>& touch) override {
        auto sv = view.lock();
        return sv ? sv->gestureRecognizerShouldReceiveTouch(recognizer, touch) : std::nullopt;
    }
    std::optional<bool> gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        const UIGestureRecognizerRef& recognizer, const UIGestureRecognizerRef& other) override {
        auto sv = view.lock();
        return sv ? sv->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(recognizer, other)
                  : std::nullopt;
    }
};

// If lo is greater than hi, lo wins.
CGFloat clampValue(CGFloat v, CGFloat lo, CGFloat hi) { return std::max(lo, std::min(v, hi)); }

// The offset of one axis while dragging: the finger's offset, rubber-banded (or stopped) past
// the edges.
CGFloat dragAxis(CGFloat raw, CGFloat lo, CGFloat hi, CGFloat dimension, bool bounces) {
    // The band is worked out from the whole overshoot each time, not added to the previous result,
    // so a finger that turns back retraces the same offsets.
    if (raw < lo) return bounces ? lo - platform::rubberBandDistance(lo - raw, dimension) : lo;
    if (raw > hi) return bounces ? hi + platform::rubberBandDistance(raw - hi, dimension) : hi;
    return raw;
}

}  // namespace

// The result grows with the pull but stays below the dimension. When beyond * kRubberBandFactor
// equals the dimension, it is (1 - 1/2) * dimension, half the view. A view without size gives 0,
// which also avoids the division by zero.
CGFloat platform::rubberBandDistance(CGFloat beyond, CGFloat dimension) {
    if (beyond <= 0 || dimension <= 0) return 0;
    return (1 - 1 / (beyond * kRubberBandFactor / dimension + 1)) * dimension;
}

// One running motion, described by its two ends and its start time. stepMotion() works out each
// position from these and not from the previous frame, so late or dropped frames do not change
// where it ends. Decelerations use the rate and leave the duration at 0; the other kinds use the
// duration.
struct UIScrollView::Motion {
    MotionKind kind;
    std::int64_t startNanos = 0;  // the monotonic clock: whole nanoseconds keep frames exact
    double duration = 0;
    CGPoint fromOffset{};
    CGPoint toOffset{};
    CGFloat fromScale = 1;
    CGFloat toScale = 1;
    CGFloat rate = UIScrollViewDecelerationRateNormal;
};

UIScrollView::UIScrollView() = default;

// The timer blocks hold the view weakly, but the repeating frame timer would go on firing after
// the view is gone. A tracking mode still pushed must be popped too, or the main run loop would
// stay in it.
UIScrollView::~UIScrollView() {
    if (frameTimer_) frameTimer_->invalidate();
    if (indicatorTimer_) indicatorTimer_->invalidate();
    if (trackingModePushed_) NSRunLoop::mainRunLoop()->popMode();
}

void UIScrollView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setup();
}

void UIScrollView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    setup();
}

void UIScrollView::setup() {
    // Both initialisers come here; a second call must not add another pair of recognisers.
    if (pan_) return;
    setClipsToBounds(true);
    // The view owns the recognisers and they own their actions, so the actions must not own the
    // view.
    std::weak_ptr<UIScrollView> weak = self<UIScrollView>();
    pan_ = alloc<ScrollPanGestureRecognizer>();
    pan_->setMaximumNumberOfTouches(1);
    pan_->setDelaysTouchesEnded(false);
    pan_->addAction([weak](const UIGestureRecognizerRef&) {
        if (auto sv = weak.lock()) sv->handlePan();
    });
    addGestureRecognizer(pan_);
    pinch_ = alloc<UIPinchGestureRecognizer>();
    pinch_->addAction([weak](const UIGestureRecognizerRef&) {
        if (auto sv = weak.lock()) sv->handlePinch();
    });
    addGestureRecognizer(pinch_);
    auto own = std::make_shared<OwnRecognizersDelegate>();
    own->view = weak;
    recognizerDelegate_ = own;
    pan_->setDelegate(recognizerDelegate_);
    pinch_->setDelegate(recognizerDelegate_);
}

// The view gives no opinion on this question or the next one, which is also what
// OwnRecognizersDelegate answers once the view is gone.
std::optional<bool> UIScrollView::gestureRecognizerShouldReceiveTouch(const std::shared_ptr<UIGestureRecognizer>&,
                                                                      const std::shared_ptr<UITouch>&) {
    return std::nullopt;
}

std::optional<bool> UIScrollView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    const std::shared_ptr<UIGestureRecognizer>&, const std::shared_ptr<UIGestureRecognizer>&) {
    return std::nullopt;
}

// ---- Content ------------------------------------------------------------------------------------

CGPoint UIScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

// Content smaller than the view leaves a single allowed offset, the minimum. In a view 480 high
// without insets, content of 1000 gives 520, while content of 300 gives -180, raised to 0. With a
// top inset of 64 that last case gives -64.
CGPoint UIScrollView::maximumContentOffset() const {
    const CGSize b = bounds().size;
    const CGPoint lo = minimumContentOffset();
    return {std::max(lo.x, contentSize_.width + contentInset_.right - b.width),
            std::max(lo.y, contentSize_.height + contentInset_.bottom - b.height)};
}

CGPoint UIScrollView::clampOffset(CGPoint offset) const {
    const CGPoint lo = minimumContentOffset();
    const CGPoint hi = maximumContentOffset();
    return {clampValue(offset.x, lo.x, hi.x), clampValue(offset.y, lo.y, hi.y)};
}

// An axis scrolls when its range holds more than one offset. The always-bounce flag also admits
// drags on an axis without a range, where the whole movement is overshoot.
bool UIScrollView::scrollsHorizontally() const {
    return alwaysBounceHorizontal_ || maximumContentOffset().x > minimumContentOffset().x;
}

bool UIScrollView::scrollsVertically() const {
    return alwaysBounceVertical_ || maximumContentOffset().y > minimumContentOffset().y;
}

// Sets the offset as given, without clamping, because rubber-banding and pull to refresh need
// offsets out of range. Callers that want a legal offset clamp it first.
void UIScrollView::moveTo(CGPoint offset) {
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
        platform::logProblem("A scroll view was given an offset that is not a number; it stays where it is");
        return;
    }
    CGRect b = bounds();
    // No change means no notification, so a delegate that sets the present offset again from
    // scrollViewDidScroll does not start a loop.
    if (b.origin == offset) return;
    b.origin = offset;
    setBounds(b);
    // Users' drags, decelerations and animations show the indicators; a plain offset change
    // only moves them if they show.
    if (dragging_ || motion_ || zooming_) {
        showScrollIndicators();
    } else if (indicatorsShown_) {
        placeScrollIndicators();
    }
    // Comes last, so the delegate finds the bounds and the indicators already in their new state.
    notifyDidScroll();
}

void UIScrollView::notifyDidScroll() {
    contentOffsetChanged();
    if (auto d = delegate()) d->scrollViewDidScroll(self<UIScrollView>());
}

// Shifts the offset together with whatever a running drag or motion is based on, so that the next
// step does not undo the shift. Suppose a drag began at 100 and the finger has moved up 30, giving
// 130. A shift of 50 makes the start 150 and the offset 180, and the next panChanged() again
// computes 150 + 30 = 180.
void UIScrollView::shiftContentVertically(CGFloat dy) {
    if (dy == 0 || !std::isfinite(dy)) return;
    dragStartOffset_.y += dy;
    if (motion_) {
        motion_->fromOffset.y += dy;
        motion_->toOffset.y += dy;
    }
    moveTo({contentOffset().x, contentOffset().y + dy});
}

void UIScrollView::setContentOffset(CGPoint offset) {
    // An offset that moveTo() will refuse must not stop a motion in progress. A drag is not ended
    // here: its next move computes the offset from dragStartOffset_ again.
    if (std::isfinite(offset.x) && std::isfinite(offset.y)) stopScrolling();
    moveTo(offset);
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
    // Offsets that are not numbers take the plain path too, where moveTo() logs and drops them.
    if (!animated || !std::isfinite(offset.x) || !std::isfinite(offset.y)) {
        setContentOffset(offset);
        return;
    }
    // Nothing to animate: no motion starts, so no scrollViewDidEndScrollingAnimation follows.
    if (offset == contentOffset()) return;
    startMotion(MotionKind::OffsetAnimation, offset, zoomScale_, platform::kScrollAnimationDuration);
}

namespace {
// Sizes and insets that are not numbers count as 0, so that offsets stay numbers.
}  // namespace

void UIScrollView::setContentSize(CGSize size) {
    const CGSize given{CGFloatFiniteOrZero(size.width), CGFloatFiniteOrZero(size.height)};
    if (given == contentSize_) return;
    contentSize_ = given;
    // At rest, content that shrank below the offset brings the offset back into range (a list
    // reloaded with fewer rows shows its end, not empty space); a finger or a motion in
    // progress keeps it.
    if (!tracking_ && !dragging_ && !motion_ && !zooming_) {
        const CGPoint offset = contentOffset();
        const CGPoint hi = maximumContentOffset();  // never below the smallest offset
        // Only the upper end is applied, so content held above its top stays there. In a view 480
        // high without insets, an offset of 500 over content shrunk to 600 moves to 600 - 480 =
        // 120.
        const CGPoint adjusted{std::min(offset.x, hi.x), std::min(offset.y, hi.y)};
        if (adjusted != offset) moveTo(adjusted);
    }
}

void UIScrollView::setContentInset(const UIEdgeInsets& given) {
    // The offset stays: screens that grow an inset (pull to refresh) set the offset themselves.
    const UIEdgeInsets insets{CGFloatFiniteOrZero(given.top), CGFloatFiniteOrZero(given.left), CGFloatFiniteOrZero(given.bottom),
                              CGFloatFiniteOrZero(given.right)};
    if (insets == contentInset_) return;
    contentInset_ = insets;
    setNeedsLayout();
}

// An axis the layout gives no length for keeps its present content length.
void UIScrollView::contentSizeFromLayout(std::optional<CGFloat> width, std::optional<CGFloat> height) {
    CGSize size = contentSize_;
    if (width) size.width = *width;
    if (height) size.height = *height;
    setContentSize(size);
}

void UIScrollView::scrollRectToVisible(const CGRect& rect, bool animated) {
    const CGRect b = bounds();
    CGPoint target = b.origin;
    // Moves as little as needed and not at all when the span is already in view. With 100 to 580
    // showing, a span from 600 to 650 gives 650 - 480 = 170, and one starting at 60 gives 60. A
    // span longer than the view shows its start.
    auto axis = [](CGFloat lo, CGFloat len, CGFloat viewLo, CGFloat viewLen) {
        if (lo < viewLo || len > viewLen) return lo;                 // show the start
        if (lo + len > viewLo + viewLen) return lo + len - viewLen;  // bring the end in
        return viewLo;
    };
    target.x = axis(rect.origin.x, rect.size.width, b.origin.x, b.size.width);
    target.y = axis(rect.origin.y, rect.size.height, b.origin.y, b.size.height);
    // A rect near or past the end of the content would otherwise pull the offset out of range.
    target = clampOffset(target);
    setContentOffset(target, animated);
}

// ---- Behaviour ----------------------------------------------------------------------------------

void UIScrollView::setScrollEnabled(bool on) {
    scrollEnabled_ = on;
    // The pan does not exist before setup(). gestureRecognizerShouldBegin() reads the flag as
    // well, so a value set early still counts.
    if (pan_) pan_->setEnabled(on);
}

void UIScrollView::setDecelerationRate(CGFloat rate) {
    // Rates outside (0, 1) would never stop or run backwards.
    if (rate > 0 && rate < 1) decelerationRate_ = rate;
}

// Controls keep their touch and other content gives it up to a drag.
// gestureRecognizerShouldBegin() asks this only once the content counts as having the touch.
bool UIScrollView::touchesShouldCancelInContentView(const UIViewRef& view) {
    return !std::dynamic_pointer_cast<UIControl>(view);
}

bool UIScrollView::gestureRecognizerShouldBegin(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    if (recognizer == pan_) {
        if (!scrollEnabled_) return false;
        // A drag along an axis the view cannot scroll is left to its ancestors: a vertical
        // list inside horizontal pages, a pager (of one page or more) inside a list.
        const CGPoint t = pan_->translationInView(self<UIView>());
        // An exactly diagonal move counts as horizontal.
        const bool vertical = std::fabs(t.y) > std::fabs(t.x);
        if (vertical ? !scrollsVertically() : !scrollsHorizontally()) return false;
        UIViewRef touched;
        if (!pan_->trackedTouches().empty()) touched = pan_->trackedTouches().front()->view();
        // A touch on the scroll view itself has no content to compete with, so the hold time does
        // not matter.
        if (touched && touched.get() != this) {
            const double held =
                platform::nanosToSeconds(platform::Clock::monotonicNanos() - trackingStartNanos_);
            // The content has the touch from the start if touches are not delayed, otherwise once
            // the finger has rested for kContentTouchDelay. A quick drag that starts on a button
            // therefore scrolls, while the same drag after a longer hold stays with the button.
            const bool contentTracking = !delaysContentTouches_ || held >= platform::kContentTouchDelay;
            if (contentTracking && (!canCancelContentTouches_ || !touchesShouldCancelInContentView(touched)))
                return false;  // the content keeps its touch
        }
        pan_->setCancelsTouchesInView(true);
        return true;
    }
    if (recognizer == pinch_) {
        // Pinching needs a real range of scales and a view named by the delegate.
        return minimumZoomScale_ < maximumZoomScale_ && viewForZooming() != nullptr;
    }
    return UIView::gestureRecognizerShouldBegin(recognizer);
}

// ---- Tracking and dragging ----------------------------------------------------------------------

void UIScrollView::trackingBegan() {
    // A second finger, or a repeated report, must not restart the clock or push the run loop mode
    // twice.
    if (tracking_) return;
    tracking_ = true;
    trackingStartNanos_ = platform::Clock::monotonicNanos();
    if (!trackingModePushed_) {
        // While a finger is down the main run loop runs in the tracking mode, so timers added for
        // the default mode alone wait. The timers made here use the common modes for that reason.
        NSRunLoop::mainRunLoop()->pushMode(UITrackingRunLoopMode);
        trackingModePushed_ = true;
    }
    // Only a deceleration is caught on touch down. An animation runs on until panBegan() takes
    // over.
    if (decelerating_) {
        // The finger catches the content where it is.
        stopScrolling();
        stoppedDeceleration_ = true;
        // stopScrolling() tells nobody, and finishMotion() will not run for this motion, so its
        // end is reported here.
        if (auto d = delegate()) d->scrollViewDidEndDecelerating(self<UIScrollView>());
    }
}

void UIScrollView::trackingEnded() {
    if (!tracking_) return;
    tracking_ = false;
    // The flag pairs one pop with one push, and the destructor uses it as well.
    if (trackingModePushed_) {
        trackingModePushed_ = false;
        NSRunLoop::mainRunLoop()->popMode();
    }
    // A drag settles itself in panEnded(), and a running motion already has its target.
    if (!dragging_ && !motion_) {
        // A lift that was no drag settles an offset out of range (content that shrank under
        // the finger) or, after catching a deceleration, between pages.
        const bool caught = stoppedDeceleration_;
        stoppedDeceleration_ = false;
        const CGPoint now = contentOffset();
        // With no velocity, pagingTarget() picks the nearest page. Caught at 500 with pages 320
        // wide, 500 / 320 rounds to 2 and the content goes on to 640, if the content reaches that
        // far.
        const CGPoint target = caught && pagingEnabled_ ? pagingTarget(now, {}) : clampOffset(now);
        if (target != now) beginDeceleration(target);
    }
}

void UIScrollView::handlePan() {
    switch (pan_->state()) {
        case UIGestureRecognizerStateBegan:
            panBegan();
            break;
        case UIGestureRecognizerStateChanged:
            panChanged();
            break;
        case UIGestureRecognizerStateEnded:
            panEnded(false);
            break;
        // A cancelled drag ends with zero velocity, so it settles on the nearest allowed offset or
        // page unless the drag-end hooks choose otherwise.
        case UIGestureRecognizerStateCancelled:
            panEnded(true);
            break;
        default:
            break;
    }
}

void UIScrollView::panBegan() {
    // trackingBegan() leaves animations running; a drag must stop them, or the frame timer would
    // fight the finger.
    if (motion_) stopScrolling();
    stoppedDeceleration_ = false;
    dragStartOffset_ = contentOffset();
    dragging_ = true;
    if (keyboardDismissMode_ != UIScrollViewKeyboardDismissModeNone) {
        if (auto w = window()) w->endEditing(true);
    }
    if (auto d = delegate()) d->scrollViewWillBeginDragging(self<UIScrollView>());
    // Applies the distance the finger covered before the pan was recognised. It follows the
    // delegate call, so the delegate hears of the drag before the first scroll it causes.
    panChanged();
}

void UIScrollView::panChanged() {
    if (!dragging_) return;
    const CGPoint t = pan_->translationInView(self<UIView>());
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    const CGSize size = bounds().size;
    // The offset is always the drag's start minus the pan's whole translation: a finger 30 points
    // up gives a translation of -30 and an offset 30 larger. An axis that does not scroll keeps
    // its starting value.
    CGPoint offset = dragStartOffset_;
    if (scrollsHorizontally()) offset.x = dragAxis(dragStartOffset_.x - t.x, lo.x, hi.x, size.width, bounces_);
    if (scrollsVertically()) offset.y = dragAxis(dragStartOffset_.y - t.y, lo.y, hi.y, size.height, bounces_);
    moveTo(offset);
}

// A page is as large as the view. With pages 320 wide, a slow release at 470 rounds 1.47 down to
// page 1, offset 320, while one at 500 rounds up to page 2, offset 640. A forward flick that began
// on page 1 goes to 640 wherever the finger let go, so one flick cannot skip pages.
CGPoint UIScrollView::pagingTarget(CGPoint offset, CGPoint velocity) const {
    const CGSize page = bounds().size;
    auto axis = [&](CGFloat now, CGFloat start, CGFloat v, CGFloat pageLength) {
        if (pageLength <= 0) return now;
        CGFloat index;
        if (std::fabs(v) >= platform::kPagingFlickVelocity) {
            // A flick moves one page on from the page the drag started on.
            index = std::round(start / pageLength) + (v > 0 ? 1 : -1);
        } else {
            index = std::round(now / pageLength);
        }
        return index * pageLength;
    };
    CGPoint target{axis(offset.x, dragStartOffset_.x, velocity.x, page.width),
                   axis(offset.y, dragStartOffset_.y, velocity.y, page.height)};
    // An axis without scrolling is not rounded to a page. The final clamp keeps a flick on the
    // first or last page from leaving the content.
    if (!scrollsHorizontally()) target.x = offset.x;
    if (!scrollsVertically()) target.y = offset.y;
    return clampOffset(target);
}

void UIScrollView::panEnded(bool cancelled) {
    if (!dragging_) return;
    CGPoint velocity{};  // content points per second
    if (!cancelled) {
        // Kept to a thousandth of a point per second: event times are seconds on a clock that
        // keeps moving, and the same gesture must decelerate the same way at any time.
        const CGPoint v = pan_->velocityInView(self<UIView>());
        auto grid = [](CGFloat x) { return std::round(x * 1000) / 1000; };
        // Content moves against the offset: a finger moving up has a negative speed and makes the
        // offset grow.
        if (scrollsHorizontally()) velocity.x = -grid(v.x);
        if (scrollsVertically()) velocity.y = -grid(v.y);
    }
    const CGPoint offset = contentOffset();
    const bool beyondEdge = clampOffset(offset) != offset;
    CGPoint target;
    if (pagingEnabled_) {
        target = pagingTarget(offset, velocity);
    } else {
        // Speed decays by the rate every millisecond, so the total distance is the velocity
        // divided by 1000 * |ln(rate)|. At a rate of 0.998 that divisor is about 2, and 1000
        // points per second travels about 500 points. stepMotion() follows the same curve, so an
        // unclamped deceleration starts at the finger's speed. The rate must stay strictly between
        // 0 and 1 for this to hold.
        const CGFloat reach = 1000 * std::fabs(std::log(decelerationRate_));
        target = clampOffset({offset.x + velocity.x / reach, offset.y + velocity.y / reach});
    }
    // The hook and the delegate get points per millisecond: 1500 points per second arrives as 1.5.
    const CGPoint perMs{velocity.x / 1000, velocity.y / 1000};
    target = targetContentOffsetForDragEnd(target, perMs);
    auto d = delegate();
    auto me = self<UIScrollView>();
    if (d) d->scrollViewWillEndDraggingWithVelocityTargetContentOffset(me, perMs, target);
    // Still set during the call above and cleared before the one below, so a content size set from
    // the latter no longer counts as being under a finger.
    dragging_ = false;
    const bool decelerate = std::fabs(target.x - offset.x) >= platform::kScrollRestDistance ||
                            std::fabs(target.y - offset.y) >= platform::kScrollRestDistance;
    // Too short a way for a deceleration, so the content goes there at once and no deceleration
    // calls follow.
    if (!decelerate) moveTo(target);
    const UIEdgeInsets insetsBefore = contentInset_;
    if (d) d->scrollViewDidEndDraggingWillDecelerate(me, decelerate);
    if (!decelerate) return;
    // A delegate that moved the content or changed the insets here (pull to refresh opens a
    // top inset and holds the content in it) decides where a spring back ends: the nearest
    // offset that is allowed now, from where the content is now.
    const CGPoint now = contentOffset();
    // Content that the delegate moved gets a new target in any case. Changed insets alone count
    // only if the finger let go past an edge, so an ordinary deceleration keeps its target.
    // Example: released at -80, the target is 0; a delegate that opens a top inset of 60 makes it
    // -60.
    if ((beyondEdge || now != offset) && (now != offset || contentInset_ != insetsBefore)) {
        target = pagingEnabled_ ? pagingTarget(now, {}) : clampOffset(now);
    }
    beginDeceleration(target);
}

void UIScrollView::beginDeceleration(CGPoint target) {
    // Told before the motion is made, so startMotion() begins from wherever the delegate leaves
    // the content.
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(self<UIScrollView>());
    startMotion(MotionKind::Deceleration, target, zoomScale_, 0);
}

// ---- Motions (decelerations and animations) -----------------------------------------------------

bool UIScrollView::isScrollAnimating() const { return motion_ && motion_->kind != MotionKind::Deceleration; }

// Stops silently, leaving the content where it is. A caller that owes the delegate an end report
// must send it itself, as trackingBegan() does. Calling it with nothing running is harmless.
void UIScrollView::stopScrolling() {
    motion_.reset();
    decelerating_ = false;
    zoomBouncing_ = false;
    if (frameTimer_) {
        frameTimer_->invalidate();
        frameTimer_.reset();
    }
}

void UIScrollView::startMotion(MotionKind kind, CGPoint targetOffset, CGFloat targetScale, double duration) {
    stopScrolling();
    auto m = std::make_unique<Motion>();
    m->kind = kind;
    m->startNanos = platform::Clock::monotonicNanos();
    m->duration = duration;
    m->fromOffset = contentOffset();
    m->toOffset = targetOffset;
    m->fromScale = zoomScale_;
    m->toScale = targetScale;
    // Paging caps the rate at the fast one, so pages settle quickly even when the view's own rate
    // is slower to stop.
    m->rate = pagingEnabled_ ? std::min(decelerationRate_, UIScrollViewDecelerationRateFast) : decelerationRate_;
    motion_ = std::move(m);
    decelerating_ = kind == MotionKind::Deceleration;
    std::weak_ptr<UIScrollView> weak = self<UIScrollView>();
    frameTimer_ =
        NSTimer::timerWithTimeInterval(platform::kScrollFrameInterval, true, [weak](const std::shared_ptr<NSTimer>&) {
            if (auto sv = weak.lock()) sv->stepMotion();
        });
    // In the common modes the motion keeps running while a finger on some view has the main run
    // loop in its tracking mode.
    NSRunLoop::mainRunLoop()->addTimerForMode(frameTimer_, NSRunLoopCommonModes);
}

void UIScrollView::stepMotion() {
    if (!motion_) return;
    Motion& m = *motion_;
    const double t =
        platform::nanosToSeconds(std::max<std::int64_t>(0, platform::Clock::monotonicNanos() - m.startNanos));
    if (m.kind == MotionKind::Deceleration) {
        // The share of the way still to go. At a rate of 0.998, half a second leaves 0.998^500,
        // about 0.37, so 63 percent is done.
        const double remain = std::pow(m.rate, 1000 * t);
        const CGPoint p{m.toOffset.x - (m.toOffset.x - m.fromOffset.x) * remain,
                        m.toOffset.y - (m.toOffset.y - m.fromOffset.y) * remain};
        // The curve nears its target without reaching it, so being close on both axes counts as
        // the end and finishMotion() covers the rest.
        const bool rest = std::fabs(m.toOffset.x - p.x) < platform::kScrollRestDistance &&
                          std::fabs(m.toOffset.y - p.y) < platform::kScrollRestDistance;
        if (rest) {
            finishMotion();
        } else {
            moveTo(p);
        }
        return;
    }
    // Elapsed time is at least 0, so a duration of 0 ends here and the division below has a
    // positive divisor.
    if (t >= m.duration) {
        finishMotion();
        return;
    }
    static const auto curve = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    // The eased share of the way: an animation from 0 to 200 is at about 100 after half its time,
    // with slower movement near both ends.
    const double u = curve->evaluate(t / m.duration);
    if (m.kind == MotionKind::ZoomAnimation || m.kind == MotionKind::ZoomBounce) {
        applyZoom(m.fromScale + (m.toScale - m.fromScale) * u);
        moveTo({m.fromOffset.x + (m.toOffset.x - m.fromOffset.x) * u,
                m.fromOffset.y + (m.toOffset.y - m.fromOffset.y) * u});
        return;
    }
    moveTo(
        {m.fromOffset.x + (m.toOffset.x - m.fromOffset.x) * u, m.fromOffset.y + (m.toOffset.y - m.fromOffset.y) * u});
}

void UIScrollView::finishMotion() {
    // Taken out before stopScrolling() clears motion_, because its target and kind are needed
    // below. The delegate may also start a new motion from these calls without disturbing this
    // one.
    std::unique_ptr<Motion> m = std::move(motion_);
    stopScrolling();
    auto me = self<UIScrollView>();
    auto d = delegate();
    if (m->kind == MotionKind::ZoomAnimation || m->kind == MotionKind::ZoomBounce) {
        applyZoom(m->toScale);
        moveTo(m->toOffset);
        if (d) d->scrollViewDidEndZoomingWithViewAtScale(me, viewForZooming(), zoomScale_);
        // An animated zoom reports the end of the zoom and then of the animation. A bounce after a
        // pinch reports the zoom alone.
        if (d && m->kind == MotionKind::ZoomAnimation) d->scrollViewDidEndScrollingAnimation(me);
        return;
    }
    // Lands on the exact target first, so the last scrollViewDidScroll comes before the end
    // report.
    moveTo(m->toOffset);
    if (!d) return;
    switch (m->kind) {
        case MotionKind::Deceleration:
            d->scrollViewDidEndDecelerating(me);
            break;
        case MotionKind::OffsetAnimation:
            d->scrollViewDidEndScrollingAnimation(me);
            break;
        case MotionKind::ScrollToTop:
            d->scrollViewDidScrollToTop(me);
            break;
        case MotionKind::ZoomAnimation:
        case MotionKind::ZoomBounce:
            break;
    }
}

// ---- Zoom ---------------------------------------------------------------------------------------

UIViewRef UIScrollView::viewForZooming() {
    // Without a delegate, or with one that names no view, there is no zooming: the setters and
    // applyZoom() return early and the pinch does not begin.
    auto d = delegate();
    if (!d) return nullptr;
    return d->viewForZoomingInScrollView(self<UIScrollView>()).value_or(nullptr);
}

void UIScrollView::setMinimumZoomScale(CGFloat scale) {
    // Zero and negative scales are ignored and the old limit stays; pinchedScale() divides by the
    // limits.
    if (scale > 0) minimumZoomScale_ = scale;
}

void UIScrollView::setMaximumZoomScale(CGFloat scale) {
    if (scale > 0) maximumZoomScale_ = scale;
}

void UIScrollView::setZoomScale(CGFloat scale) { setZoomScale(scale, false); }

void UIScrollView::setZoomScale(CGFloat scale, bool animated) {
    auto view = viewForZooming();
    if (!view) return;
    // If the maximum is below the minimum, the minimum wins: limits of 1 and 0.5 leave 1 as the
    // only scale.
    scale = clampValue(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    const CGSize b = bounds().size;
    // Zooms about the middle of the visible area. This must come before applyZoom(), since
    // zoomedOffset() compares the new scale with the current one.
    const CGPoint target = zoomedOffset(view, scale, {b.width / 2, b.height / 2}, true);
    if (animated) {
        animateZoom(view, scale, target);
        return;
    }
    stopScrolling();
    applyZoom(scale);
    moveTo(target);
}

void UIScrollView::zoomToRect(const CGRect& rect, bool animated) {
    auto view = viewForZooming();
    if (!view || rect.size.width <= 0 || rect.size.height <= 0) return;
    const CGSize b = bounds().size;
    // The smaller ratio lets the whole rect fit. In a view of 320 by 480, a rect of 160 by 160 has
    // ratios 2 and 3 and is shown at 2, limits permitting.
    CGFloat scale = std::min(b.width / rect.size.width, b.height / rect.size.height);
    scale = clampValue(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    // The rect is in the zoomed view's unscaled coordinates, so its centre is scaled before half
    // the view is taken off. For that rect at the origin, the result is 80 * 2 - 160 = 0 across
    // and 80 * 2 - 240 = -80 down, and without insets the clamp makes the latter 0.
    const CGPoint target = clampZoomedOffset(
        view, scale, {CGRectGetMidX(rect) * scale - b.width / 2, CGRectGetMidY(rect) * scale - b.height / 2});
    if (animated) {
        animateZoom(view, scale, target);
        return;
    }
    stopScrolling();
    applyZoom(scale);
    moveTo(target);
}

void UIScrollView::animateZoom(const UIViewRef& view, CGFloat scale, CGPoint offset) {
    // No change means neither a begin nor an end report. Otherwise the begin is sent here and its
    // end by finishMotion().
    if (scale == zoomScale_ && offset == contentOffset()) return;
    if (auto d = delegate()) d->scrollViewWillBeginZoomingWithView(self<UIScrollView>(), view);
    startMotion(MotionKind::ZoomAnimation, offset, scale, platform::kScrollAnimationDuration);
}

CGFloat UIScrollView::pinchedScale(CGFloat raw) const {
    const CGFloat lo = minimumZoomScale_, hi = std::max(minimumZoomScale_, maximumZoomScale_);
    // Keeps the scale positive however close the fingers come.
    raw = std::max<CGFloat>(raw, 1e-3);
    if (!bouncesZoom_) return clampValue(raw, lo, hi);
    // Past a limit the zoom follows the fingers at the square root of their ratio.
    if (raw > hi) return hi * std::sqrt(raw / hi);
    // With a lower limit of 1, fingers asking for 0.25 get sqrt(0.25) = 0.5. With an upper limit
    // of 2, fingers asking for 8 get 2 * sqrt(4) = 4.
    if (raw < lo) return lo * std::sqrt(raw / lo);
    return raw;
}

// Clamps for the scale about to be applied. clampOffset() would not do, because contentSize_ still
// belongs to the present scale until applyZoom() runs.
CGPoint UIScrollView::clampZoomedOffset(const UIViewRef& view, CGFloat scale, CGPoint offset) const {
    const CGSize b = bounds().size;
    const CGSize unscaled = view->bounds().size;
    const CGPoint lo = minimumContentOffset();
    return {clampValue(offset.x, lo.x, std::max(lo.x, unscaled.width * scale + contentInset_.right - b.width)),
            clampValue(offset.y, lo.y, std::max(lo.y, unscaled.height * scale + contentInset_.bottom - b.height))};
}

CGPoint UIScrollView::zoomedOffset(const UIViewRef& view, CGFloat scale, CGPoint anchorInBounds, bool clamp) const {
    // The content point under the anchor stays under it.
    const CGPoint o = contentOffset();
    // At offset 100, an anchor 160 points into the view lies over content point 260. Going from
    // scale 1 to 2 moves that point to 520, so the new offset is 520 - 160 = 360.
    const CGFloat ratio = zoomScale_ > 0 ? scale / zoomScale_ : 1;
    const CGPoint target{(o.x + anchorInBounds.x) * ratio - anchorInBounds.x,
                         (o.y + anchorInBounds.y) * ratio - anchorInBounds.y};
    return clamp ? clampZoomedOffset(view, scale, target) : target;
}

void UIScrollView::applyZoom(CGFloat scale) {
    auto view = viewForZooming();
    if (!view) return;
    const CGFloat old = zoomScale_;
    zoomScale_ = scale;
    view->setTransform(CGAffineTransformMakeScale(scale, scale));
    // The transform does not change the view's bounds, so they still give the unscaled size at any
    // zoom.
    const CGSize unscaled = view->bounds().size;
    const CGSize scaled{unscaled.width * scale, unscaled.height * scale};
    // The centre is placed so that the scaled view starts at the content's origin: 300 wide at
    // scale 2, it is centred at 300 and covers 0 to 600.
    view->setCenter({scaled.width / 2, scaled.height / 2});
    // Set directly, because setContentSize() could move the offset at rest, before the caller
    // applies the one it worked out for this scale.
    contentSize_ = scaled;
    setNeedsLayout();
    if (old != scale) {
        if (auto d = delegate()) d->scrollViewDidZoom(self<UIScrollView>());
    }
}

void UIScrollView::handlePinch() {
    auto view = zoomingView_.lock();
    auto me = self<UIScrollView>();
    switch (pinch_->state()) {
        case UIGestureRecognizerStateBegan:
            view = viewForZooming();
            if (!view) return;
            stopScrolling();
            // Kept for the whole pinch, and weakly, so the later steps compute offsets for the
            // view the pinch began with without keeping it alive.
            zoomingView_ = view;
            zooming_ = true;
            pinchStartScale_ = zoomScale_;
            if (auto d = delegate()) d->scrollViewWillBeginZoomingWithView(me, view);
            [[fallthrough]];
        case UIGestureRecognizerStateChanged: {
            if (!view) return;
            // The recogniser's scale counts from the start of the pinch, so it multiplies the
            // scale held then and not the current one.
            const CGFloat scale = pinchedScale(pinchStartScale_ * pinch_->scale());
            const CGPoint anchor = pinch_->locationInView(me);
            const CGPoint o = contentOffset();
            // A location in the scroll view's coordinates includes the offset, which is taken off
            // to get the distance from the visible corner. The target is not clamped, so the
            // content stays under the fingers even past an edge.
            const CGPoint target = zoomedOffset(view, scale, {anchor.x - o.x, anchor.y - o.y}, false);
            applyZoom(scale);
            moveTo(target);
            break;
        }
        case UIGestureRecognizerStateEnded:
        case UIGestureRecognizerStateCancelled:
            if (!view) return;
        {
            zooming_ = false;
            zoomingView_.reset();
            const CGFloat limited =
                clampValue(zoomScale_, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
            if (limited != zoomScale_) {
                // Past a limit: spring back; the zoom ends when the bounce does.
                const CGSize b = bounds().size;
                const CGPoint target = zoomedOffset(view, limited, {b.width / 2, b.height / 2}, true);
                startMotion(MotionKind::ZoomBounce, target, limited, platform::kScrollAnimationDuration);
                // Must follow startMotion(), whose stopScrolling() clears the flag.
                zoomBouncing_ = true;
                break;
            }
            // The pinch moved the content without clamping, so it is brought back into range here,
            // before the end is reported.
            moveTo(clampOffset(contentOffset()));
            if (auto d = delegate()) d->scrollViewDidEndZoomingWithViewAtScale(me, view, zoomScale_);
            break;
        }
        default:
            break;
    }
}

// ---- Scroll to top ------------------------------------------------------------------------------

namespace {
// The scroll views that take status-bar taps: shown, and at least partly on the screen (pages
// scrolled out of a pager and views pushed aside do not count).
void collectScrollViews(const UIViewRef& view, const CGRect& screen,
                        std::vector<std::shared_ptr<UIScrollView>>& out) {
    // A hidden or almost transparent view rules out its whole subtree, as nothing inside it can be
    // seen.
    if (!view || view->isHidden() || view->alpha() < 0.01) return;
    if (auto sv = std::dynamic_pointer_cast<UIScrollView>(view); sv && sv->scrollsToTop()) {
        const CGRect onScreen = CGRectIntersection(sv->convertRectToView(sv->bounds(), nullptr), screen);
        if (!CGRectIsEmpty(onScreen)) out.push_back(sv);
    }
    for (const auto& sub : view->subviews()) collectScrollViews(sub, screen, out);
}
}  // namespace

bool UIScrollView::scrollVisibleScrollViewToTop() {
    auto window = UIWindow::keyWindow();
    if (!window) return false;
    std::vector<std::shared_ptr<UIScrollView>> found;
    collectScrollViews(window, window->bounds(), found);
    // With several candidates there is no telling which one is meant, so none moves. The caller
    // gets true only when the single candidate accepts.
    if (found.size() != 1) return false;
    auto sv = found.front();
    if (auto d = sv->delegate()) {
        // A delegate that gives no answer allows the scroll.
        if (!d->scrollViewShouldScrollToTop(sv).value_or(true)) return false;
    }
    const CGPoint top{sv->contentOffset().x, -sv->contentInset().top};
    // Already at the top: there is nothing to animate, but the delegate still gets its report.
    if (top == sv->contentOffset()) {
        if (auto d = sv->delegate()) d->scrollViewDidScrollToTop(sv);
        return true;
    }
    sv->startMotion(MotionKind::ScrollToTop, top, sv->zoomScale_, platform::kScrollAnimationDuration);
    return true;
}

// ---- Indicators ---------------------------------------------------------------------------------

void UIScrollView::setScrollIndicatorInsets(const UIEdgeInsets& insets) {
    indicatorInsets_ = insets;
    if (indicatorsShown_) placeScrollIndicators();
}

void UIScrollView::setShowsHorizontalScrollIndicator(bool on) {
    showsHorizontal_ = on;
    // Tests for the layer and not for indicatorsShown_, so that switching the indicator off hides
    // a bar that exists. Index 0 is the vertical bar and 1 the horizontal, in the order
    // placeScrollIndicators() uses.
    if (indicators_[1]) placeScrollIndicators();
}

void UIScrollView::setShowsVerticalScrollIndicator(bool on) {
    showsVertical_ = on;
    if (indicators_[0]) placeScrollIndicators();
}

void UIScrollView::setIndicatorStyle(UIScrollViewIndicatorStyle style) {
    indicatorStyle_ = style;
    if (indicatorsShown_) placeScrollIndicators();
}

void UIScrollView::flashScrollIndicators() { showScrollIndicators(); }

namespace {
// Where an indicator lies along its track: proportional to the visible share of the content,
// squeezed (and held at the end) while the content is pulled past an edge.
std::pair<CGFloat, CGFloat> indicatorSpan(CGFloat trackStart, CGFloat trackLength, CGFloat visible,
                                          CGFloat contentLength, CGFloat offset, CGFloat lo, CGFloat hi) {
    using namespace platform;
    // With a track of 400, a view of 480 and content of 1920, the bar is 400 * 480 / 1920 = 100
    // long, unless the minimum length is greater. Halfway through the range it starts (400 - 100)
    // / 2 = 150 along the track.
    CGFloat length =
        std::max(std::min(kScrollIndicatorMinimumLength, trackLength), trackLength * visible / contentLength);
    length = std::min(length, trackLength);
    if (offset < lo) {
        // Each point pulled past the edge takes a point off the bar, down to the squeezed length.
        length = std::max(std::min(kScrollIndicatorSqueezedLength, length), length - (lo - offset));
        return {trackStart, length};
    }
    if (offset > hi) {
        length = std::max(std::min(kScrollIndicatorSqueezedLength, length), length - (offset - hi));
        // Past the far edge the bar shrinks from its start, so its end stays at the end of the
        // track.
        return {trackStart + trackLength - length, length};
    }
    const CGFloat progress = hi > lo ? (offset - lo) / (hi - lo) : 0;
    return {trackStart + progress * (trackLength - length), length};
}
}  // namespace

std::optional<CGRect> UIScrollView::verticalScrollIndicatorFrame() const {
    if (!indicatorsShown_ || !showsVertical_) return std::nullopt;
    const CGRect b = bounds();
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    const CGFloat content = contentSize_.height + contentInset_.top + contentInset_.bottom;
    const CGFloat track =
        b.size.height - indicatorInsets_.top - indicatorInsets_.bottom - 2 * platform::kScrollIndicatorMargin;
    // No bar when the content has nowhere to scroll or the insets leave no track. This also keeps
    // the division by the content length in indicatorSpan() valid.
    if (hi.y <= lo.y || content <= 0 || track <= 0) return std::nullopt;
    // The bar is a sublayer of the layer that scrolls, so its frame starts from the bounds origin
    // and has to be worked out again after each offset change to stay still on screen.
    const auto [start, length] = indicatorSpan(b.origin.y + indicatorInsets_.top + platform::kScrollIndicatorMargin,
                                               track, b.size.height, content, b.origin.y, lo.y, hi.y);
    return CGRectMake(CGRectGetMaxX(b) - indicatorInsets_.right - platform::kScrollIndicatorMargin -
                          platform::kScrollIndicatorThickness,
                      start, platform::kScrollIndicatorThickness, length);
}

std::optional<CGRect> UIScrollView::horizontalScrollIndicatorFrame() const {
    if (!indicatorsShown_ || !showsHorizontal_) return std::nullopt;
    const CGRect b = bounds();
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    const CGFloat content = contentSize_.width + contentInset_.left + contentInset_.right;
    const CGFloat track =
        b.size.width - indicatorInsets_.left - indicatorInsets_.right - 2 * platform::kScrollIndicatorMargin;
    if (hi.x <= lo.x || content <= 0 || track <= 0) return std::nullopt;
    const auto [start, length] = indicatorSpan(b.origin.x + indicatorInsets_.left + platform::kScrollIndicatorMargin,
                                               track, b.size.width, content, b.origin.x, lo.x, hi.x);
    return CGRectMake(start,
                      CGRectGetMaxY(b) - indicatorInsets_.bottom - platform::kScrollIndicatorMargin -
                          platform::kScrollIndicatorThickness,
                      length, platform::kScrollIndicatorThickness);
}

void UIScrollView::showScrollIndicators() {
    // Noted on each call, even with a timer pending. The timer is not restarted for every frame of
    // a scroll; hideScrollIndicatorsIfIdle() works out what is left of the delay when it fires.
    indicatorsActiveNanos_ = platform::Clock::monotonicNanos();
    if (!showsVertical_ && !showsHorizontal_) return;
    indicatorsShown_ = true;
    placeScrollIndicators();
    if (indicatorTimer_) return;
    std::weak_ptr<UIScrollView> weak = self<UIScrollView>();
    indicatorTimer_ = NSTimer::timerWithTimeInterval(platform::kScrollIndicatorHideDelay, false,
                                                     [weak](const std::shared_ptr<NSTimer>&) {
                                                         if (auto sv = weak.lock()) sv->hideScrollIndicatorsIfIdle();
                                                     });
    NSRunLoop::mainRunLoop()->addTimerForMode(indicatorTimer_, NSRunLoopCommonModes);
}

void UIScrollView::hideScrollIndicatorsIfIdle() {
    // The timer that fired is spent. Clearing it lets showScrollIndicators() start another.
    indicatorTimer_.reset();
    const double idle = platform::nanosToSeconds(platform::Clock::monotonicNanos() - indicatorsActiveNanos_);
    if (tracking_ || dragging_ || motion_ || zooming_ || idle < platform::kScrollIndicatorHideDelay) {
        // Still moving, or moved since: look again a delay after the last movement.
        const double wait = std::max(platform::kScrollFrameInterval, platform::kScrollIndicatorHideDelay - idle);
        std::weak_ptr<UIScrollView> weak = self<UIScrollView>();
        indicatorTimer_ = NSTimer::timerWithTimeInterval(wait, false, [weak](const std::shared_ptr<NSTimer>&) {
            if (auto sv = weak.lock()) sv->hideScrollIndicatorsIfIdle();
        });
        NSRunLoop::mainRunLoop()->addTimerForMode(indicatorTimer_, NSRunLoopCommonModes);
        return;
    }
    // With the flag off both frame methods return nothing, which makes placeScrollIndicators()
    // hide the bars.
    indicatorsShown_ = false;
    placeScrollIndicators();
}

void UIScrollView::placeScrollIndicators() {
    const std::optional<CGRect> frames[2] = {verticalScrollIndicatorFrame(), horizontalScrollIndicatorFrame()};
    CATransaction::begin();
    // Changing these layer properties would otherwise start implicit animations, and the bars
    // would trail behind the content.
    CATransaction::setDisableActions(true);
    for (int i = 0; i < 2; ++i) {
        auto& bar = indicators_[i];
        if (!frames[i]) {
            if (bar) bar->setHidden(true);
            continue;
        }
        // A bar is made the first time it has a frame and is then only hidden and shown, so views
        // that show no indicators get no extra layers.
        if (!bar) {
            bar = CALayer::layer();
            bar->setZPosition(1e6);  // above every subview
            layer()->addSublayer(bar);
        }
        const CGFloat darkAlpha = indicatorStyle_ == UIScrollViewIndicatorStyleBlack ? 0.5 : 0.35;
        const UIColorRef colour = indicatorStyle_ == UIScrollViewIndicatorStyleWhite
                                      ? UIColor::colorWithWhite(1, 0.5)
                                      : UIColor::colorWithWhite(0, darkAlpha);
        bar->setBackgroundColor(colour->CGColor());
        bar->setCornerRadius(platform::kScrollIndicatorThickness / 2);
        bar->setFrame(*frames[i]);
        bar->setHidden(false);
    }
    CATransaction::commit();
}
