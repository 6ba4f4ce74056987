/*
 * Shows one picture per cell inside a scroll view that zooms from 1 to 2.5 times. The image view
 * lies in a container, and the container is what the scroll view scales, while resizeSubviews lays
 * both out whenever the picture changes. A picture comes either directly through setImage or
 * through setUrl, which shows the placeholder first and lays out again when the load reports back.
 * A single tap is passed to the owner's block and a double tap switches the zoom.
 */
#include "ui/media/KLZoomImagePickCell.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "ui/UIView+Loading.h"
#include "ui/media/KLImageShowUtil.h"

KELO_CLASS(KLZoomImagePickCell) {}

void KLZoomImagePickCell::initWithFrame(const CGRect& frame) {
    UICollectionViewCell::initWithFrame(frame);
    scrollView_ = alloc<UIScrollView>();
    scrollView_->initWithFrame(bounds());
    scrollView_->setBouncesZoom(true);
    scrollView_->setMinimumZoomScale(1);
    scrollView_->setMaximumZoomScale(2.5);
    scrollView_->setMultipleTouchEnabled(true);
    scrollView_->setScrollsToTop(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scrollView_->setDelaysContentTouches(false);
    scrollView_->setCanCancelContentTouches(true);
    scrollView_->setAlwaysBounceVertical(false);
    scrollView_->setDelegate(std::dynamic_pointer_cast<UIScrollViewDelegate>(self<KLZoomImagePickCell>()));
    contentView()->addSubview(scrollView_);
    imageContainerView_ = alloc<UIView>();
    imageContainerView_->initWithFrame(CGRectZero);
    imageContainerView_->setClipsToBounds(true);
    scrollView_->addSubview(imageContainerView_);
    imageView_ = alloc<UIImageView>();
    imageView_->initWithFrame(CGRectZero);
    imageView_->setContentMode(UIViewContentModeScaleAspectFill);
    imageView_->setClipsToBounds(true);
    imageContainerView_->addSubview(imageView_);

    auto single = alloc<UITapGestureRecognizer>();
    single->initWithTarget(self<NSObject>(), SEL("singleTap", &KLZoomImagePickCell::singleTap));
    auto twice = alloc<UITapGestureRecognizer>();
    twice->initWithTarget(self<NSObject>(), SEL("doubleTap:", &KLZoomImagePickCell::doubleTap));
    twice->setNumberOfTapsRequired(2);
    // Without this, the first tap of a double tap would already fire singleTap. The price is that
    // a single tap is reported only once a second tap has failed to come.
    single->requireGestureRecognizerToFail(twice);
    addGestureRecognizer(single);
    addGestureRecognizer(twice);
}

// Cancels the running load so that a picture meant for the previous item does not arrive in the
// reused cell, and returns the zoom to 1 so the next picture is laid out unscaled.
void KLZoomImagePickCell::prepareForReuse() {
    UICollectionViewCell::prepareForReuse();
    UIImageView_WebCache::cancelCurrentImageLoad(imageView_);
    imageView_->setImage(nullptr);
    scrollView_->setZoomScale(1);
}

void KLZoomImagePickCell::setImage(const UIImageRef& image) {
    imageView_->setImage(image);
    resizeSubviews();
}

void KLZoomImagePickCell::setContentMode(UIViewContentMode mode) {
    UICollectionViewCell::setContentMode(mode);
    // The check covers a call that comes before initWithFrame has made the image view.
    if (imageView_) imageView_->setContentMode(mode);
}

void KLZoomImagePickCell::setUrl(const std::string& url, const UIImageRef& placeholder) {
    auto me = self<KLZoomImagePickCell>();
    UIView_Loading::showLoadingTouchEnable(me, true);
    imageView_->setImage(placeholder);
    // Lays out for the placeholder now; the completion does it again because the loaded picture
    // may have other proportions.
    resizeSubviews();
    std::weak_ptr<KLZoomImagePickCell> weak = me;
    // The photo browser zooms into it: the whole picture, within the full-picture bound.
    UIImageView_WebCache::setImageWithURL(imageView_, url, placeholder, WebImageFullPicture,
                                          [weak](const UIImageRef&, const NSErrorPtr&, ImageCacheType, const std::string&) {
                                              // The load may outlive the cell, so the cell is held
                                              // weakly. The error is not looked at: whatever the
                                              // result, the layout is redone and the loading
                                              // indicator goes.
                                              auto cell = weak.lock();
                                              if (!cell) return;
                                              cell->resizeSubviews();
                                              UIView_Loading::hideLoading(cell);
                                          });
}

void KLZoomImagePickCell::resizeSubviews() {
    const CGSize cell = bounds().size;
    const UIImageRef image = imageView_->image();
    const CGRect page = KLImageShowUtil::pageFrame(image ? image->size() : CGSizeZero, cell);
    // Only the vertical position and height of the page frame are used; the container always spans
    // the cell's width.
    imageContainerView_->setFrame(CGRectMake(0, page.origin.y, cell.width, page.size.height));
    // The content is at least as tall as the cell: in a cell 800 high, a page of 300 gives 800 and
    // one of 1200 gives 1200. Only the second bounces vertically, and the scroll before that
    // brings the top of the page into view.
    scrollView_->setContentSize(CGSizeMake(cell.width, std::max(page.size.height, cell.height)));
    scrollView_->scrollRectToVisible(bounds(), false);
    scrollView_->setAlwaysBounceVertical(page.size.height > cell.height);
    imageView_->setFrame(imageContainerView_->bounds());
}

std::optional<UIViewRef> KLZoomImagePickCell::viewForZoomingInScrollView(const UIScrollViewRef&) {
    return imageContainerView_;
}

void KLZoomImagePickCell::scrollViewDidZoom(const UIScrollViewRef& scroll) {
    const CGSize content = scroll->contentSize();
    const CGSize size = scroll->bounds().size;
    // Keeps the container in the middle along an axis where the content is smaller than the view.
    // With a view of 400 by 800 and content of 1000 by 600, the centre is x = 500 + 0 and y = 300
    // + 100 = 400, half the view's height.
    imageContainerView_->setCenter(CGPointMake(content.width / 2 + std::max<CGFloat>(0, (size.width - content.width) / 2),
                                               content.height / 2 + std::max<CGFloat>(0, (size.height - content.height) / 2)));
}

void KLZoomImagePickCell::singleTap() {
    if (singleTapGestureBlock) singleTapGestureBlock();
}

void KLZoomImagePickCell::doubleTap(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    // Any zoom above 1, including one reached by pinching, goes back to 1 rather than further in.
    if (scrollView_->zoomScale() > 1) {
        scrollView_->setZoomScale(1, true);
        return;
    }
    const CGPoint tap = recognizer ? recognizer->locationInView(imageView_) : CGPointZero;
    const CGFloat m = scrollView_->maximumZoomScale();
    // A rectangle of the cell's size divided by the maximum zoom fills the view exactly at that
    // zoom: at 2.5, a cell of 400 by 800 gives 160 by 320. It is centred on the tap, measured in
    // the image view, which fills the zoomed container and so shares its coordinates.
    const CGFloat w = bounds().size.width / m;
    const CGFloat h = bounds().size.height / m;
    scrollView_->zoomToRect(CGRectMake(tap.x - w / 2, tap.y - h / 2, w, h), true);
}
