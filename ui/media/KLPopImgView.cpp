/*
 * Grows a small picture to the width of the screen and later shrinks it back to where it came
 * from. Opening stores the start frame in imgFrame_, animates the image view from there and then
 * asks the scroll view for the picture at the URL. Dismissing reuses the same frame and radius_,
 * and takes the viewer out of its superview when the animation ends. The init method must run
 * first, since the others rely on the scroll view it makes.
 */
#include "ui/media/KLPopImgView.h"

#include "platform/foundation/net/NSURL.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/UIScreen.h"

void KLPopImgView::initWithURL(const std::shared_ptr<NSURL>& url, const UIImageRef& holder) {
    initWithFrame(CGRectZero);
    radius_ = 0;
    image_ = holder;
    imageUrl_ = url;
    scrollView_ = alloc<KLImageScrollView>();
    scrollView_->initWithFrame(UIScreen::mainScreen()->bounds());
    scrollView_->displayImage(holder);
    scrollView_->setMaximumZoomScale(3.0);
    scrollView_->setMinimumZoomScale(1.0);
    addSubview(scrollView_);
    popImg_ = scrollView_->zoomView();
    singleTap_ = alloc<UITapGestureRecognizer>();
    singleTap_->initWithTarget(self<NSObject>(), SEL("handleSingleTap:", &KLPopImgView::handleSingleTap));
    singleTap_->setNumberOfTapsRequired(1);
    addGestureRecognizer(singleTap_);
    // Without this the first tap of a double tap would already dismiss the viewer; a single tap
    // now waits until the double tap has failed.
    singleTap_->requireGestureRecognizerToFail(scrollView_->doubleTapGes());
}

void KLPopImgView::popImgViewsFrameFromView(const CGRect& frame, const UIViewRef& view, CGFloat, CGFloat radius) {
    imgFrame_ = scrollView_->convertRectFromView(frame, view);
    radius_ = radius;
    popImgView();
}

void KLPopImgView::popImgViewsFrameFromView(const CGRect& frame, const UIViewRef& view) {
    imgFrame_ = scrollView_->convertRectFromView(frame, view);
    popImgView();
    UIApplication::sharedApplication()->setStatusBarHidden(true);
}

void KLPopImgView::popImgView() {
    UIApplication::sharedApplication()->setStatusBarHidden(true);
    if (popShowBlock_) popShowBlock_();
    auto img = popImg();
    if (!img) return;
    img->setFrame(imgFrame_);
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    const CGSize small = img->frame().size;
    // Keeps the small view's proportions at full width: 100 by 75 on a screen of 375 by 667 gives
    // a height of 281.25 and a top of 192.875. A zero width gives height 0 instead of a division
    // by zero.
    const CGFloat h = small.width > 0 ? screen.width * small.height / small.width : 0;
    std::weak_ptr<KLPopImgView> weak = self<KLPopImgView>();
    UIView::animateWithDuration(
        0.3,
        [weak, img, screen, h] {
            img->setFrame(CGRectMake(0, (screen.height - h) / 2, screen.width, h));
            if (auto me = weak.lock()) me->setBackgroundColor(UIColor::colorWithWhite(0, 0.9));
        },
        [weak](bool) {
            auto me = weak.lock();
            if (!me) return;
            me->scrollView_->updateImageWithURL(me->imageUrl_ ? me->imageUrl_->absoluteString() : std::string(), me->image_);
        });
}

void KLPopImgView::dismissPop() {
    UIApplication::sharedApplication()->setStatusBarHidden(false);
    // Runs before the animation starts, so the viewer is still on screen when the opener hears of
    // the dismissal.
    if (dismissBlock_) dismissBlock_();
    auto img = popImg();
    std::weak_ptr<KLPopImgView> weak = self<KLPopImgView>();
    const CGRect back = imgFrame_;
    const CGFloat radius = radius_;
    UIView::animateWithDuration(
        0.3,
        [weak, img, back, radius] {
            auto me = weak.lock();
            if (!me) return;
            // The stored frame is meant for the unzoomed picture, so the zoom is reset before the
            // frame is set.
            me->scrollView_->setZoomScale(1.0);
            if (img) {
                if (radius > 0) {
                    img->layer()->setCornerRadius(radius);
                    // A corner radius alone does not clip a layer's image; the mask does.
                    img->layer()->setMasksToBounds(true);
                }
                img->setFrame(back);
                img->setContentMode(UIViewContentModeScaleAspectFill);
            }
            me->setBackgroundColor(UIColor::colorWithWhite(0, 0.1));
        },
        [weak, img](bool) {
            if (img) img->removeFromSuperview();
            if (auto me = weak.lock()) me->removeFromSuperview();
        });
}

void KLPopImgView::handleSingleTap(const std::shared_ptr<UIGestureRecognizer>&) { dismissPop(); }
