/*
 * Shows one picture in a scroll view that acts as its own delegate. Displaying an image swaps in a
 * new image view, puts the zoom back to 1 and takes the content size from that view; later zoom
 * callbacks recentre it. A URL load reuses the image view already there and hides the spinner from
 * its completion.
 */
#include "ui/media/KLImageScrollView.h"

#include <algorithm>

#include "platform/services/webimage/UIImageView+WebCache.h"
#include "ui/UIView+Loading.h"

void KLImageScrollView::initWithFrame(const CGRect& frame) {
    UIScrollView::initWithFrame(frame);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setAlwaysBounceHorizontal(true);
    setAlwaysBounceVertical(true);
    setBouncesZoom(true);
    setDecelerationRate(UIScrollViewDecelerationRateFast);
    // Being its own delegate is what brings the zoom callbacks here; without it no view would be
    // offered for zooming.
    setDelegate(std::dynamic_pointer_cast<UIScrollViewDelegate>(self<KLImageScrollView>()));
    doubleTapGes_ = alloc<UITapGestureRecognizer>();
    doubleTapGes_->initWithTarget(self<NSObject>(), SEL("handleDoubleTap:", &KLImageScrollView::handleDoubleTap));
    doubleTapGes_->setNumberOfTapsRequired(2);
    addGestureRecognizer(doubleTapGes_);
}

void KLImageScrollView::displayImage(const UIImageRef& image) {
    if (zoomView_) zoomView_->removeFromSuperview();
    zoomView_.reset();
    // Reset before the new view is added, so that its natural size becomes the content size
    // without the last picture's zoom in it.
    setZoomScale(1);
    zoomView_ = alloc<UIImageView>();
    zoomView_->initWithImage(image);
    zoomView_->setContentMode(UIViewContentModeScaleAspectFill);
    addSubview(zoomView_);
    setContentSize(zoomView_->frame().size);
    centreZoomView();
}

void KLImageScrollView::displayImageWithURL(const std::string& url, const UIImageRef& placeholder) {
    displayImage(nullptr);
    updateImageWithURL(url, placeholder);
}

void KLImageScrollView::updateImageWithURL(const std::string& url, const UIImageRef& placeholder) {
    if (!zoomView_) displayImage(placeholder);
    auto me = self<KLImageScrollView>();
    UIView_Loading::showLoadingTouchEnable(me, false);
    // Weak, so a pending load does not keep a closed viewer alive.
    std::weak_ptr<KLImageScrollView> weak = me;
    // A viewer that zooms: the whole picture, within the full-picture bound.
    UIImageView_WebCache::setImageWithURL(zoomView_, url, placeholder, WebImageFullPicture,
                                          [weak](const UIImageRef&, const NSErrorPtr&, ImageCacheType, const std::string&) {
                                              if (auto view = weak.lock()) UIView_Loading::hideLoading(view);
                                          });
}

std::optional<UIViewRef> KLImageScrollView::viewForZoomingInScrollView(const UIScrollViewRef&) { return UIViewRef(zoomView_); }

void KLImageScrollView::scrollViewDidZoom(const UIScrollViewRef&) { centreZoomView(); }

void KLImageScrollView::centreZoomView() {
    if (!zoomView_) return;
    const CGSize content = contentSize();
    const CGSize b = bounds().size;
    // With a view 320 wide, content 200 wide is centred at 100 + 60 = 160, the view's middle;
    // content 400 wide is centred at 200, its own middle, so it starts at 0 and scrolls.
    zoomView_->setCenter(CGPointMake(content.width / 2 + std::max<CGFloat>(0, (b.width - content.width) / 2),
                                     content.height / 2 + std::max<CGFloat>(0, (b.height - content.height) / 2)));
}

void KLImageScrollView::handleDoubleTap(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    // Any zoom other than the exact minimum counts as zoomed in, so a double tap after a partial
    // pinch goes back out.
    const bool zoomIn = zoomScale() == minimumZoomScale();
    const CGFloat target = zoomIn ? maximumZoomScale() : minimumZoomScale();
    const CGPoint tap = recognizer && zoomView_ ? recognizer->locationInView(zoomView_) : CGPointZero;
    const CGSize b = bounds().size;
    // The tap is in the picture's unzoomed coordinates. At x 100, target 3 and a width of 320 the
    // rectangle starts at 300 - 160 = 140, which puts the tap in the middle.
    const CGRect around = CGRectMake(tap.x * target - b.width / 2, tap.y * target - b.height / 2, b.width, b.height);
    std::weak_ptr<KLImageScrollView> weak = self<KLImageScrollView>();
    UIView::animateWithDuration(0.5, 0, UIViewAnimationOptionBeginFromCurrentState, [weak, target, zoomIn, around] {
        auto me = weak.lock();
        if (!me) return;
        me->setZoomScale(target);
        me->layoutIfNeeded();
        if (zoomIn) me->scrollRectToVisible(around, false);
    }, nullptr);
}
