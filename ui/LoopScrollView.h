#pragma once
// A scroll view that scrolls without end along one axis. Once the content is longer than the
// view along an axis, that axis gets content insets of 2147483647 points on both sides, so the
// offset runs on in either direction, and at every scroll step each subview that left the
// visible part on one side is moved by one content length to come back on the other, keeping
// the pages in order as a ring. It has no pages or timer of its own: its users add page views
// side by side within the content size, drive any automatic scrolling themselves, and hear
// the scroll events through loopScrollDelegate (the view is its own scroll delegate).

#include <memory>

#include "platform/uikit/scroll/UIScrollView.h"

class LoopScrollView : public UIScrollView, public UIScrollViewDelegate {
public:
    static constexpr CGFloat kLoopInset = 2147483647;
    // -1: no looping (the content fits); 0: horizontal; 1: vertical.
    enum LoopDirection : long { kLoopNone = -1, kLoopHorizontal = 0, kLoopVertical = 1 };

    // Insets top and bottom half the height, left and right 2147483647; no bouncing, no
    // indicators, no looping yet.
    void initWithFrame(const CGRect& frame) override;
    // Sets the size, then chooses the axis against the frame: wider than the frame loops
    // horizontally, else taller loops vertically, else nothing loops (zero insets).
    void setContentSize(CGSize size) override;

    // Moves the subviews for an offset (subclasses may place their pages their own way).
    virtual void updateSubviewWithConentOffset(CGPoint offset);
    // An offset mapped into the content's range along the looping axis.
    CGPoint loopContentOffset(CGPoint offset) const;
    // Maps the current offset, moves the subviews for it and scrolls there.
    void updateLooping();

    long loopDirection() const { return loopDirection_; }
    std::shared_ptr<UIScrollViewDelegate> loopScrollDelegate() const { return loopScrollDelegate_.lock(); }
    void setLoopScrollDelegate(const std::shared_ptr<UIScrollViewDelegate>& delegate) { loopScrollDelegate_ = delegate; }

    // Its own delegate: pages move first, then the loop delegate hears the event.
    void scrollViewDidScroll(const UIScrollViewRef& scrollView) override;
    void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) override;
    void scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool decelerate) override;
    void scrollViewWillEndDraggingWithVelocityTargetContentOffset(const UIScrollViewRef& scrollView, CGPoint velocity,
                                                                  CGPoint& targetContentOffset) override;
    void scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) override;
    void scrollViewDidEndScrollingAnimation(const UIScrollViewRef& scrollView) override;

private:
    long loopDirection_ = kLoopNone;
    std::weak_ptr<UIScrollViewDelegate> loopScrollDelegate_;
};
