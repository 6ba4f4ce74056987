#pragma once
// Scroll views: a window onto content larger than the view. The content offset is the bounds
// origin; the content size and insets bound the offsets a user can reach:
//   x in [-inset.left, max(-inset.left, contentWidth + inset.right - boundsWidth)], y likewise.
//
// Touches: a pan recogniser drags the content so that the content point under the finger at
// touch-down stays under it. A drag mostly along an axis the view cannot scroll (its content
// no longer than the bounds that way, without alwaysBounce) does not begin: the scroll views
// around it take it. The content hears its touches at once; a drag that starts within
// kContentTouchDelay of the touch-down (with delaysContentTouches) takes them from it, as if it
// had never heard them. Later, once the content counts as tracking, the drag takes them only
// when canCancelContentTouches and touchesShouldCancelInContentView allow (NO for controls);
// otherwise the content keeps them and the view does not scroll. From touch-down to the lift
// the view is tracking and the main run loop serves UITrackingRunLoopMode. Beyond an edge a
// bouncing view lets the content follow the finger with a rubber band (d·(1 − 1/(x·0.55/d + 1))
// for x points beyond, d the bounds size), a non-bouncing one stops at the edge.
//
// Release: the velocity (content points per second, to a thousandth) projects a resting place. Without paging
// the projection is offset + v/(1000·|ln r|) with r the deceleration rate per millisecond,
// clamped to the reachable offsets; with paging it is the next page in the direction of a
// flick (at least kPagingFlickVelocity) or else the nearest page, a page being the bounds size.
// The delegate may change that target. The view then decelerates towards the target on the
// curve offset(t) = target − (target − start)·r^(1000·t), with r the deceleration rate (the
// fast rate when paging), in 60 Hz frames in the common run-loop modes; it stops when within
// kScrollRestDistance of the target, which it then takes exactly. Same inputs, same offsets.
//
// Delegate events: a drag is willBeginDragging, didScroll*, willEndDragging (velocity in points
// per millisecond, target mutable), didEndDragging(willDecelerate), and when decelerating
// willBeginDecelerating, didScroll*, didEndDecelerating. A release past an edge springs back;
// when the delegate moves the content or changes the insets in didEndDragging, the spring
// back ends at the nearest offset those allow (a pull-to-refresh header stays open). An
// animated offset change is didScroll* over kScrollAnimationDuration then
// didEndScrollingAnimation (never after a user's deceleration); a plain one is one didScroll.
// A touch-down during a deceleration stops it there (didEndDecelerating at once); a lift that
// was no drag settles an offset left out of range (or, after such a catch, between pages) as
// a deceleration. At rest, content that shrinks below the offset brings the offset back to
// the new end (one didScroll).
//
// Zoom: a delegate answering viewForZoomingInScrollView with a view makes the view zoomable
// between minimumZoomScale and maximumZoomScale (pinch, setZoomScale, zoomToRect): the zoom
// view is scaled by a transform with its frame origin at 0, and the content size follows it.
// A pinch is willBeginZooming, didZoom*, didEndZooming; with bouncesZoom it may go past the
// limits (damped) and the lift springs back to the limit, didEndZooming coming after the
// bounce. An animated setZoomScale / zoomToRect is willBeginZooming, didZoom* with didScroll*,
// didEndZooming, didEndScrollingAnimation; a plain one only didZoom and didScroll.
//
// Indicators: while the user scrolls, a deceleration or an animation runs, or after
// flashScrollIndicators, thin bars along the right and bottom edges (inside
// scrollIndicatorInsets) show the visible part of the content along each axis that scrolls;
// they hide kScrollIndicatorHideDelay after the last movement. They are layers of the view's
// own, never subviews, so the subviews stay the app's.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/uikit/view/UIView.h"

class UIScrollView;
class UIPanGestureRecognizer;
class UIPinchGestureRecognizer;
class NSTimer;
class CALayer;
class UITouch;
class UIGestureRecognizerDelegate;
using UIScrollViewRef = std::shared_ptr<UIScrollView>;

// Deceleration rates per millisecond.
inline constexpr CGFloat UIScrollViewDecelerationRateNormal = 0.998;
inline constexpr CGFloat UIScrollViewDecelerationRateFast = 0.99;

enum UIScrollViewKeyboardDismissMode {
    UIScrollViewKeyboardDismissModeNone,
    UIScrollViewKeyboardDismissModeOnDrag,
    UIScrollViewKeyboardDismissModeInteractive,
};

enum UIScrollViewIndicatorStyle {
    UIScrollViewIndicatorStyleDefault,
    UIScrollViewIndicatorStyleBlack,
    UIScrollViewIndicatorStyleWhite,
};

namespace platform {
// Seconds of an animated offset or zoom change.
inline constexpr double kScrollAnimationDuration = 0.3;
// The frame interval of scroll animations and decelerations.
inline constexpr double kScrollFrameInterval = 1.0 / 60.0;
// A deceleration ends this close to its target (points).
inline constexpr CGFloat kScrollRestDistance = 0.5;
// The rubber band's stiffness beyond an edge.
inline constexpr CGFloat kRubberBandFactor = 0.55;
// Scroll indicators: thickness, distance from the edge, shortest length (shorter only while
// the content is pulled past an edge), and how long they stay after the last movement.
inline constexpr CGFloat kScrollIndicatorThickness = 2.5;
inline constexpr CGFloat kScrollIndicatorMargin = 3;
inline constexpr CGFloat kScrollIndicatorMinimumLength = 36;
inline constexpr CGFloat kScrollIndicatorSqueezedLength = 7;
inline constexpr double kScrollIndicatorHideDelay = 0.5;
// A release at least this fast (points per second) pages on in its direction.
inline constexpr CGFloat kPagingFlickVelocity = 300;
// How long after the touch-down the content counts as tracking a touch (see delaysContentTouches).
inline constexpr double kContentTouchDelay = 0.15;
// The rubber band: how far the content goes for `beyond` points of finger travel past an edge
// of a view `dimension` points long.
CGFloat rubberBandDistance(CGFloat beyond, CGFloat dimension);
}  // namespace platform

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(const UIScrollViewRef& scrollView) { (void)scrollView; }
    virtual void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) { (void)scrollView; }
    // Velocity in points per millisecond; the target may be changed.
    virtual void scrollViewWillEndDraggingWithVelocityTargetContentOffset(const UIScrollViewRef& scrollView,
                                                                          CGPoint velocity,
                                                                          CGPoint& targetContentOffset) {
        (void)scrollView, (void)velocity, (void)targetContentOffset;
    }
    virtual void scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool decelerate) {
        (void)scrollView, (void)decelerate;
    }
    virtual void scrollViewWillBeginDecelerating(const UIScrollViewRef& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndScrollingAnimation(const UIScrollViewRef& scrollView) { (void)scrollView; }
    // Answering (even nullptr) is the zoom capability; a view makes zooming possible.
    virtual std::optional<UIViewRef> viewForZoomingInScrollView(const UIScrollViewRef& scrollView) {
        (void)scrollView;
        return std::nullopt;
    }
    virtual void scrollViewWillBeginZoomingWithView(const UIScrollViewRef& scrollView, const UIViewRef& view) {
        (void)scrollView, (void)view;
    }
    virtual void scrollViewDidZoom(const UIScrollViewRef& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndZoomingWithViewAtScale(const UIScrollViewRef& scrollView, const UIViewRef& view,
                                                        CGFloat scale) {
        (void)scrollView, (void)view, (void)scale;
    }
    // nullopt: not answered (YES).
    virtual std::optional<bool> scrollViewShouldScrollToTop(const UIScrollViewRef& scrollView) {
        (void)scrollView;
        return std::nullopt;
    }
    virtual void scrollViewDidScrollToTop(const UIScrollViewRef& scrollView) { (void)scrollView; }
};

class UIScrollView : public UIView {
public:
    UIScrollView();
    ~UIScrollView() override;
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    // ---- Content ----
    CGPoint contentOffset() const { return bounds().origin; }
    // Sets the offset as given (no clamping), one didScroll when it changed; stops an offset
    // animation and a deceleration.
    void setContentOffset(CGPoint offset);
    void setContentOffset(CGPoint offset, bool animated);
    CGSize contentSize() const { return contentSize_; }
    virtual void setContentSize(CGSize size);
    UIEdgeInsets contentInset() const { return contentInset_; }
    virtual void setContentInset(const UIEdgeInsets& insets);
    UIEdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(const UIEdgeInsets& insets);
    // The smallest and largest offsets the insets and content size allow.
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;
    // Scrolls the least to show the rect (content coordinates); nothing when it is visible.
    void scrollRectToVisible(const CGRect& rect, bool animated);

    // ---- Behaviour ----
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
    bool bouncesZoom() const { return bouncesZoom_; }
    void setBouncesZoom(bool on) { bouncesZoom_ = on; }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool on) { pagingEnabled_ = on; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    virtual void setScrollEnabled(bool on);
    bool isDirectionalLockEnabled() const { return directionalLock_; }
    void setDirectionalLockEnabled(bool on) { directionalLock_ = on; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool on);
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool on);
    UIScrollViewIndicatorStyle indicatorStyle() const { return indicatorStyle_; }
    void setIndicatorStyle(UIScrollViewIndicatorStyle style);
    // Shows the indicators for a moment.
    void flashScrollIndicators();
    // Where an indicator shows now (bounds coordinates), nullopt while it is hidden.
    std::optional<CGRect> verticalScrollIndicatorFrame() const;
    std::optional<CGRect> horizontalScrollIndicatorFrame() const;
    CGFloat decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(CGFloat rate);
    // When NO, the content tracks its touches from the touch-down on.
    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool on) { delaysContentTouches_ = on; }
    // When NO, a drag on content that is tracking its touch does not scroll.
    bool canCancelContentTouches() const { return canCancelContentTouches_; }
    void setCanCancelContentTouches(bool on) { canCancelContentTouches_ = on; }
    // Whether a drag may take the touches from this content view (NO for controls).
    virtual bool touchesShouldCancelInContentView(const UIViewRef& view);
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool on) { scrollsToTop_ = on; }
    UIScrollViewKeyboardDismissMode keyboardDismissMode() const { return keyboardDismissMode_; }
    void setKeyboardDismissMode(UIScrollViewKeyboardDismissMode mode) { keyboardDismissMode_ = mode; }

    // ---- State ----
    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isZooming() const { return zooming_; }
    bool isZoomBouncing() const { return zoomBouncing_; }
    // An animated offset or zoom change is running.
    bool isScrollAnimating() const;

    // ---- Zoom ----
    CGFloat zoomScale() const { return zoomScale_; }
    void setZoomScale(CGFloat scale);
    void setZoomScale(CGFloat scale, bool animated);
    CGFloat minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(CGFloat scale);
    CGFloat maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(CGFloat scale);
    // Zooms so the rect (zoom view coordinates) fills the bounds as far as the scales allow.
    void zoomToRect(const CGRect& rect, bool animated);

    // ---- Recognisers and delegate ----
    // The view answers for its own pan and pinch as their delegate: subclasses override these
    // (a pan that leaves touches near an edge to others, one that runs with an outer view's).
    // nullopt: not answered. Whether they may begin is UIView::gestureRecognizerShouldBegin.
    virtual std::optional<bool> gestureRecognizerShouldReceiveTouch(
        const std::shared_ptr<UIGestureRecognizer>& recognizer, const std::shared_ptr<UITouch>& touch);
    virtual std::optional<bool> gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        const std::shared_ptr<UIGestureRecognizer>& recognizer, const std::shared_ptr<UIGestureRecognizer>& other);
    std::shared_ptr<UIPanGestureRecognizer> panGestureRecognizer() const { return pan_; }
    std::shared_ptr<UIPinchGestureRecognizer> pinchGestureRecognizer() const { return pinch_; }
    std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIScrollViewDelegate>& delegate) { delegate_ = delegate; }

    // ---- Status bar taps ----
    // Scrolls to the top the one visible scroll view of the key window with scrollsToTop
    // (shown and at least partly on screen; none when there are several); true when one
    // scrolled.
    static bool scrollVisibleScrollViewToTop();

    // ---- Constraints ----
    // Constraints between the view and views inside it measure the content area, and the
    // content size follows what they solve to.
    bool layoutMeasuresContentArea() const override { return true; }
    void contentSizeFromLayout(std::optional<CGFloat> width, std::optional<CGFloat> height) override;

    // ---- Platform ----
    // A finger came down on the view or its content / the last one went up.
    void trackingBegan();
    void trackingEnded();
    bool gestureRecognizerShouldBegin(const std::shared_ptr<UIGestureRecognizer>& recognizer) override;

protected:
    // Hooks for lists: every offset change (before the delegate hears didScroll), and the
    // view's own didScroll notification path.
    virtual void contentOffsetChanged() {}
    // Where a drag that ends now should come to rest, before the delegate hears of it
    // (velocity in points per millisecond); collection views ask their layout.
    virtual CGPoint targetContentOffsetForDragEnd(CGPoint proposed, CGPoint velocity) {
        (void)velocity;
        return proposed;
    }
    // The delegate's zoom view, if it answers one.
    UIViewRef viewForZooming();
    void notifyDidScroll();
    // Content above the visible part grew (or shrank) by dy: the offset moves with it, and so
    // do a drag's start and a running motion's ends, so what shows stays where it is.
    void shiftContentVertically(CGFloat dy);
    // Stops decelerations and offset animations without end events.
    void stopScrolling();

private:
    struct Motion;
    enum class MotionKind { Deceleration, OffsetAnimation, ZoomAnimation, ZoomBounce, ScrollToTop };

    void setup();
    void moveTo(CGPoint offset);
    CGPoint clampOffset(CGPoint offset) const;
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;
    void handlePan();
    void panBegan();
    void panChanged();
    void panEnded(bool cancelled);
    CGPoint pagingTarget(CGPoint offset, CGPoint velocity) const;
    void beginDeceleration(CGPoint target);
    void startMotion(MotionKind kind, CGPoint targetOffset, CGFloat targetScale, double duration);
    void stepMotion();
    void finishMotion();
    void handlePinch();
    void applyZoom(CGFloat scale);
    CGPoint zoomedOffset(const UIViewRef& view, CGFloat scale, CGPoint anchorInBounds, bool clamp) const;
    CGPoint clampZoomedOffset(const UIViewRef& view, CGFloat scale, CGPoint offset) const;
    void animateZoom(const UIViewRef& view, CGFloat scale, CGPoint offset);
    CGFloat pinchedScale(CGFloat raw) const;
    void showScrollIndicators();
    void placeScrollIndicators();
    void hideScrollIndicatorsIfIdle();

    std::weak_ptr<UIScrollViewDelegate> delegate_;
    std::shared_ptr<UIPanGestureRecognizer> pan_;
    std::shared_ptr<UIPinchGestureRecognizer> pinch_;
    std::shared_ptr<UIGestureRecognizerDelegate> recognizerDelegate_;
    std::unique_ptr<Motion> motion_;
    std::shared_ptr<NSTimer> frameTimer_;
    std::shared_ptr<CALayer> indicators_[2];  // vertical, horizontal
    std::shared_ptr<NSTimer> indicatorTimer_;
    std::int64_t indicatorsActiveNanos_ = 0;
    std::int64_t trackingStartNanos_ = 0;
    bool indicatorsShown_ = false;
    CGSize contentSize_{};
    UIEdgeInsets contentInset_{};
    UIEdgeInsets indicatorInsets_{};
    CGPoint dragStartOffset_{};
    CGFloat decelerationRate_ = UIScrollViewDecelerationRateNormal;
    CGFloat zoomScale_ = 1;
    CGFloat minimumZoomScale_ = 1;
    CGFloat maximumZoomScale_ = 1;
    CGFloat pinchStartScale_ = 1;
    std::weak_ptr<UIView> zoomingView_;
    UIScrollViewKeyboardDismissMode keyboardDismissMode_ = UIScrollViewKeyboardDismissModeNone;
    UIScrollViewIndicatorStyle indicatorStyle_ = UIScrollViewIndicatorStyleDefault;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool bouncesZoom_ = true;
    bool pagingEnabled_ = false;
    bool scrollEnabled_ = true;
    bool directionalLock_ = false;
    bool showsHorizontal_ = true;
    bool showsVertical_ = true;
    bool delaysContentTouches_ = true;
    bool canCancelContentTouches_ = true;
    bool scrollsToTop_ = true;
    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool zooming_ = false;
    bool zoomBouncing_ = false;
    bool trackingModePushed_ = false;
    bool stoppedDeceleration_ = false;
    bool inDidScroll_ = false;
};
