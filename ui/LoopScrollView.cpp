/*
 * Makes a finite row of subviews behave as a ring by moving subviews rather than copying them. The
 * content size fixes the looping axis, and that axis steers all later work. While scrolling, the
 * offset is left to run on and the subviews are shifted around it; updateLooping instead folds the
 * offset back into the content's range and shifts the subviews to match. The view occupies its own
 * delegate slot, so listeners must register as the loop delegate to get events.
 */
#include "ui/LoopScrollView.h"

#include "platform/graphics/CATransform3D.h"

void LoopScrollView::initWithFrame(const CGRect& frame) {
    UIScrollView::initWithFrame(frame);
    setContentInset(UIEdgeInsetsMake(frame.size.height / 2, kLoopInset, frame.size.height / 2, kLoopInset));
    setBounces(false);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    loopDirection_ = kLoopNone;
    setDelegate(self<LoopScrollView>());
}

// The frame must be set before this, as the axis is chosen by comparing with it here. Width is
// tested first, so content larger both ways loops horizontally, and content exactly as large as
// the frame does not loop.
void LoopScrollView::setContentSize(CGSize size) {
    UIScrollView::setContentSize(size);
    const CGRect frame = this->frame();
    if (size.width > frame.size.width) {
        setContentInset(UIEdgeInsetsMake(0, kLoopInset, 0, kLoopInset));
        loopDirection_ = kLoopHorizontal;
    } else if (size.height > frame.size.height) {
        setContentInset(UIEdgeInsetsMake(kLoopInset, 0, kLoopInset, 0));
        loopDirection_ = kLoopVertical;
    } else {
        setContentInset(UIEdgeInsetsZero);
        loopDirection_ = kLoopNone;
    }
}

void LoopScrollView::updateSubviewWithConentOffset(CGPoint offset) {
    const CGSize box = bounds().size;
    const CGSize content = contentSize();
    const auto subviews = this->subviews();
    for (const auto& view : subviews) {
        // Plain frames: the transforms go aside while the frame is read and set.
        const CGAffineTransform transform = view->transform();
        const CATransform3D transform3D = view->layer()->transform();
        // In UIKit a frame is not meaningful under a transform other than the identity.
        view->setTransform(CGAffineTransformIdentity);
        view->layer()->setTransform(CATransform3DIdentity);
        CGRect frame = view->frame();
        if (loopDirection_ == kLoopHorizontal) {
            const float d = static_cast<float>(frame.origin.x - offset.x);
            // Each call moves a subview by at most one content length, and only if that does not
            // carry it past the opposite edge. With a 375-point box and three 375-point pages
            // (1125), offset -100 puts the page at 750 at d = 850; 850 - 1125 = -275 is in view,
            // so it goes to -375.
            if (d > box.width && d - content.width > -frame.size.width) {
                frame.origin.x -= content.width;
            } else if (d < -frame.size.width && d + content.width < box.width) {
                frame.origin.x += content.width;
            }
        } else if (loopDirection_ == kLoopVertical) {
            const float d = static_cast<float>(frame.origin.y - offset.y);
            if (d > box.height && d - content.height > -frame.size.height) {
                frame.origin.y -= content.height;
            } else if (d < -frame.size.height && d + content.height < box.height) {
                frame.origin.y += content.height;
            }
        }
        view->setFrame(frame);
        view->layer()->setTransform(transform3D);
        view->setTransform(transform);
    }
}

CGPoint LoopScrollView::loopContentOffset(CGPoint offset) const {
    const CGSize box = bounds().size;
    const CGSize content = contentSize();
    if (loopDirection_ == kLoopHorizontal) {
        CGFloat x = offset.x;
        // Without this test a zero content width would never change x and the loops would not end.
        // With a box of 375 and content of 1125, 1200 becomes 75 and -400 becomes 725, while -300
        // stays.
        if (content.width > 0) {
            while (x <= -box.width) x += content.width;
            while (x >= content.width) x -= content.width;
        }
        return CGPointMake(x, 0);
    }
    // The limits differ from the horizontal ones: an offset may go back less than half a box, and
    // one equal to the content height is kept.
    if (loopDirection_ == kLoopVertical) {
        CGFloat y = offset.y;
        if (content.height > 0) {
            while (y <= -box.height / 2) y += content.height;
            while (y > content.height) y -= content.height;
        }
        return CGPointMake(0, y);
    }
    return offset;
}

void LoopScrollView::updateLooping() {
    const CGPoint mapped = loopContentOffset(contentOffset());
    // Subviews go to their places for the mapped offset before it is set, so the picture is
    // already right when the view jumps by whole content lengths.
    updateSubviewWithConentOffset(mapped);
    setContentOffset(mapped);
}

void LoopScrollView::scrollViewDidScroll(const UIScrollViewRef& scrollView) {
    updateSubviewWithConentOffset(contentOffset());
    if (auto d = loopScrollDelegate()) d->scrollViewDidScroll(scrollView);
}

void LoopScrollView::scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) {
    if (auto d = loopScrollDelegate()) d->scrollViewWillBeginDragging(scrollView);
}

void LoopScrollView::scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool decelerate) {
    // Without deceleration no end-of-deceleration event follows, so layout is requested here;
    // otherwise scrollViewDidEndDecelerating does it.
    if (!decelerate) setNeedsLayout();
    if (auto d = loopScrollDelegate()) d->scrollViewDidEndDraggingWillDecelerate(scrollView, decelerate);
}

void LoopScrollView::scrollViewWillEndDraggingWithVelocityTargetContentOffset(const UIScrollViewRef& scrollView,
                                                                              CGPoint velocity,
                                                                              CGPoint& targetContentOffset) {
    // The target is passed on by reference, so the loop delegate can change where the scroll comes
    // to rest.
    if (auto d = loopScrollDelegate()) {
        d->scrollViewWillEndDraggingWithVelocityTargetContentOffset(scrollView, velocity, targetContentOffset);
    }
}

void LoopScrollView::scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) {
    setNeedsLayout();
    if (auto d = loopScrollDelegate()) d->scrollViewDidEndDecelerating(scrollView);
}

void LoopScrollView::scrollViewDidEndScrollingAnimation(const UIScrollViewRef& scrollView) {
    if (auto d = loopScrollDelegate()) d->scrollViewDidEndScrollingAnimation(scrollView);
}
