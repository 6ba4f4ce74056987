/*
 * Draws a fraction as an orange fill inside a rounded border and swaps in a grey cover when the
 * fraction is zero. Both init paths go through build, which makes the fill and starts at one half.
 * From then on setProgress only stores the value and forces a layout, and layoutSubviews alone
 * decides colours, cover and fill width.
 */
#include "ui/media/KLProgressView.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLProgressView) {}

namespace {
UIColorRef progressOrange() { return UIColor::colorWithRed(251 / 255.0, 128 / 255.0, 28 / 255.0, 1); }
UIColorRef progressEmptyBorder() { return UIColor::colorWithRed(209 / 255.0, 209 / 255.0, 209 / 255.0, 1); }
}  // namespace

void KLProgressView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    build();
}

void KLProgressView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    build();
}

void KLProgressView::build() {
    setBackgroundColor(UIColor::whiteColor());
    layer()->setBorderWidth(1);
    layer()->setBorderColor(progressOrange()->CGColor());
    layer()->setCornerRadius(10);
    progress_ = 0.5;
    progressView_ = alloc<UIView>();
    progressView_->initWithFrame(bounds());
    progressView_->layer()->setCornerRadius(10);
    progressView_->setBackgroundColor(progressOrange());
    addSubview(progressView_);
    setNeedsLayout();
}

// The comparison uses the raw argument, before clamping: 0.005 is stored as 0 and 1.7 as 1. The
// layout is run at once, so the fill's frame is up to date on return.
void KLProgressView::setProgress(double progress) {
    if (progress == progress_) return;
    if (progress <= 0.01) progress = 0;
    if (progress > 1) progress = 1;
    progress_ = progress;
    setNeedsLayout();
    layoutIfNeeded();
}

void KLProgressView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    if (progress_ <= 0) {
        layer()->setBorderColor(progressEmptyBorder()->CGColor());
        if (!noneProgressView_) {
            noneProgressView_ = alloc<UIView>();
            noneProgressView_->initWithFrame(b);
            noneProgressView_->layer()->setCornerRadius(10);
            noneProgressView_->layer()->setBorderWidth(1);
            noneProgressView_->layer()->setBorderColor(progressEmptyBorder()->CGColor());
            noneProgressView_->setBackgroundColor(UIColor::colorWithRed(239 / 255.0, 239 / 255.0, 239 / 255.0, 1));
        }
        noneProgressView_->setFrame(b);
        // Adding it again on a later pass just brings it to the front, over the orange fill, whose
        // old width stays underneath.
        addSubview(noneProgressView_);
    } else {
        layer()->setBorderColor(progressOrange()->CGColor());
        if (noneProgressView_) noneProgressView_->removeFromSuperview();
        // At 0.25 a bar 200 points wide gets a fill of 50.
        progressView_->setFrame(CGRectMake(b.origin.x, b.origin.y, b.size.width * progress_, b.size.height));
    }
}
