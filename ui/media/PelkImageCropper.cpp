/*
 * Lets a photo be panned and zoomed behind a dimming mask and cuts out the part under the mask's
 * hole. Both ways of creating the view end in buildSubviews; the setters may run before it, as
 * they store their value and touch the subviews once these exist. A new photo, crop size or
 * quarter turn leads to restoreNow, which fits the photo and centres it under the hole. From then
 * on gestures change the scroll view's zoom and offset, and getCroppedImage maps the hole back
 * through these two into photo coordinates. cropRect_ is in the cropper's points and is copied to
 * the mask whenever it changes.
 */
#include "ui/media/PelkImageCropper.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "ui/media/UIImage+CS_Extensions.h"

KELO_CLASS(PelkImageCropper) {}

// ---- Mask ----

void MaskView::setCropRect(const CGRect& rect) {
    if (rect == cropRect_) return;
    cropRect_ = rect;
    setNeedsDisplay();
}

// Style 1 cuts an elliptical hole and any other value a rectangular one, since drawRect tests for
// 1 alone.
void MaskView::setCropStyle(long style) {
    cropStyle_ = style;
    setNeedsDisplay();
}

void MaskView::drawRect(const CGRect& rect) {
    auto c = UIGraphicsGetCurrentContext();
    if (!c) return;
    // The dimming is translucent, so old pixels have to go first or a second drawing would darken
    // them further.
    CGContextClearRect(c, rect);
    if (cropStyle_ == 1) CGContextAddEllipseInRect(c, cropRect_);
    else CGContextAddRect(c, cropRect_);
    // With the even-odd rule a point inside both paths is left unfilled, which makes the hole. The
    // outer rectangle is one point larger on each side, so its stroke falls outside the view,
    // while the stroke around the hole stays visible.
    CGContextAddRect(c, CGRectInset(bounds(), -1, -1));
    CGContextSetRGBFillColor(c, 0, 0, 0, 0.8);
    CGContextDrawPath(c, kCGPathEOFillStroke);
}

// ---- Cropper ----

void PelkImageCropper::buildSubviews(bool bothIndicators) {
    scrollView_ = alloc<UIScrollView>();
    scrollView_->initWithFrame(bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scrollView_->setShowsVerticalScrollIndicator(bothIndicators);
    scrollView_->setDelegate(std::dynamic_pointer_cast<UIScrollViewDelegate>(self<PelkImageCropper>()));
    addSubview(scrollView_);
    imgView_ = alloc<UIImageView>();
    // The size stays zero until restoreNow gives the view the photo's own size.
    imgView_->initWithFrame(CGRectZero);
    imgView_->setBackgroundColor(UIColor::whiteColor());
    scrollView_->addSubview(imgView_);
    maskView_ = alloc<MaskView>();
    maskView_->initWithFrame(bounds());
    maskView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    maskView_->setBackgroundColor(UIColor::clearColor());
    // The mask covers the scroll view, so it would swallow the pan and pinch touches if it took
    // part in hit testing.
    maskView_->setUserInteractionEnabled(false);
    // Picks up a crop rectangle and style that were set before the mask existed.
    maskView_->setCropRect(cropRect_);
    maskView_->setCropStyle(cropStyle_);
    addSubview(maskView_);
    doubleTap_ = alloc<UITapGestureRecognizer>();
    doubleTap_->initWithTarget(self<NSObject>(), SEL("DoubleTapAction:", &PelkImageCropper::DoubleTapAction));
    doubleTap_->setNumberOfTapsRequired(2);
    doubleTap_->setDelegate(std::dynamic_pointer_cast<UIGestureRecognizerDelegate>(self<PelkImageCropper>()));
    addGestureRecognizer(doubleTap_);
    setClipsToBounds(true);
    actionRestore(false);
}

void PelkImageCropper::awakeFromNib() {
    UIView::awakeFromNib();
    buildSubviews(false);
}

// A frame of 375 x 667 with a crop size of 750 x 750 gives the scale 0.5 and the hole (0, 146,
// 375, 375). A crop width of zero falls back to the scale 1 instead of dividing by it.
void PelkImageCropper::initWithImageFrameSizeCropSize(const UIImageRef& image, CGSize frameSize, CGSize cropSize) {
    initWithFrame(CGRectMake(0, 0, frameSize.width, frameSize.height));
    inputImage_ = image;
    realCropsize_ = cropSize;
    imageScale_ = cropSize.width > 0 ? frameSize.width / cropSize.width : 1;
    cropRect_ = CGRectMake(0, (frameSize.height - cropSize.height * imageScale_) / 2, cropSize.width * imageScale_,
                           cropSize.height * imageScale_);
    buildSubviews(true);
    imgView_->setImage(image);
    actionRestore(false);
}

void PelkImageCropper::setCropSize(CGSize size) {
    realCropsize_ = size;
    const CGSize b = bounds().size;
    // This rectangle uses the crop size unscaled. With a photo and the subviews in place, the
    // restore below replaces it at once by the full-width one.
    cropRect_ = CGRectMake((b.width - size.width) / 2, (b.height - size.height) / 2, size.width, size.height);
    if (maskView_) maskView_->setCropRect(cropRect_);
    imageScale_ = size.width > 0 ? b.width / size.width : 1;
    actionRestore(false);
}

void PelkImageCropper::setCropStyle(long style) {
    cropStyle_ = style;
    if (maskView_) maskView_->setCropStyle(style);
}

// A null photo empties the image view, but the restore then returns early, so zoom, offset and
// insets stay as they were.
void PelkImageCropper::setInputImage(const UIImageRef& image) {
    inputImage_ = image;
    if (imgView_) imgView_->setImage(image);
    actionRestore(false);
}

void PelkImageCropper::actionRestore(bool animated) {
    if (!inputImage_ || !scrollView_) return;
    // Zoom and offset change together: one animation carries both.
    if (animated) {
        std::weak_ptr<PelkImageCropper> weak = self<PelkImageCropper>();
        UIView::animateWithDuration(platform::kScrollAnimationDuration, [weak] {
            if (auto me = weak.lock()) me->restoreNow();
        });
    } else {
        restoreNow();
    }
}

void PelkImageCropper::restoreNow() {
    const CGSize photo = inputImage_->size();
    const CGSize b = bounds().size;
    // Zooming works through the image view's transform, and a frame set under a scale would be
    // taken as the scaled size. Zoom and transform therefore go back to neutral before the frame
    // is set.
    scrollView_->setZoomScale(1);
    scrollView_->setContentOffset(CGPointZero);
    imgView_->setTransform(CGAffineTransformIdentity);
    imgView_->setFrame(CGRectMake(0, 0, photo.width, photo.height));

    const CGFloat cropW = imageScale_ * realCropsize_.width;
    const CGFloat cropH = imageScale_ * realCropsize_.height;
    cropRect_ = CGRectMake(0, (b.height - cropH) / 2, cropW, cropH);
    maskView_->setCropRect(cropRect_);
    scrollView_->setContentSize(imgView_->frame().size);

    // The whole photo visible; no zooming beyond one photo point per screen point, nor beyond
    // the fit for a small photo.
    const CGFloat fit = std::min(b.width / photo.width, b.height / photo.height);
    // A photo of 1000 x 1500 in 375 x 667 gets fit 0.375 and may zoom up to 1; one of 200 x 200
    // gets 1.875 for both limits and cannot be zoomed. The limits come before the scale so that
    // the old photo's limits don't apply to it.
    scrollView_->setMinimumZoomScale(fit);
    scrollView_->setMaximumZoomScale(fit >= 1 ? fit : 1);
    scrollView_->setZoomScale(fit);

    const CGSize content = scrollView_->contentSize();
    // Puts the middle of the photo under the middle of the hole: in the 1000 x 1500 example the
    // content is 562.5 tall and the hole's middle is at 333.5, so the offset is 281.25 - 333.5 =
    // -52.25.
    scrollView_->setContentOffset(CGPointMake(content.width / 2 - CGRectGetMidX(cropRect_), content.height / 2 - CGRectGetMidY(cropRect_)));
    const CGFloat top = cropRect_.origin.y;
    const CGFloat side = b.width - fit * photo.width;
    // The top and bottom insets let the photo's edges be dragged as far as the hole's edges but
    // not into it. The side inset is the free width, so a narrow photo can slide from one edge of
    // the view to the other.
    scrollView_->setContentInset(UIEdgeInsetsMake(top, side, scrollView_->bounds().size.height - cropH - top, side));
}

void PelkImageCropper::configScrollViewContentInset() {
    if (!inputImage_) return;
    const CGSize b = bounds().size;
    const CGFloat top = (b.height - cropRect_.size.height) / 2;
    // Once the zoomed photo is wider than the view there is no free width left, and the inset
    // stops at zero instead of turning negative.
    const CGFloat side = std::max<CGFloat>(0, b.width - inputImage_->size().width * scrollView_->zoomScale());
    scrollView_->setContentInset(UIEdgeInsetsMake(top, side, scrollView_->bounds().size.height - cropRect_.size.height - top, side));
}

std::optional<UIViewRef> PelkImageCropper::viewForZoomingInScrollView(const UIScrollViewRef&) { return UIViewRef(imgView_); }

void PelkImageCropper::scrollViewDidZoom(const UIScrollViewRef&) { configScrollViewContentInset(); }

void PelkImageCropper::DoubleTapAction(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    if (!inputImage_) return;
    // At any zoom other than the smallest, a double tap goes back to the fitted state.
    if (scrollView_->zoomScale() != scrollView_->minimumZoomScale()) {
        actionRestore(true);
        return;
    }
    const CGPoint tap = recognizer ? recognizer->locationInView(scrollView_) : CGPointZero;
    const CGFloat dx = tap.x - CGRectGetMidX(cropRect_);
    const CGFloat dy = tap.y - CGRectGetMidY(cropRect_);
    const CGFloat M = scrollView_->maximumZoomScale();
    const CGFloat m = scrollView_->minimumZoomScale();
    const CGPoint before = scrollView_->contentOffset();
    std::weak_ptr<PelkImageCropper> weak = self<PelkImageCropper>();
    // Zoom and offset change together: one animation carries both.
    UIView::animateWithDuration(platform::kScrollAnimationDuration, [weak, before, dx, dy, M, m] {
        auto me = weak.lock();
        if (!me) return;
        UIScrollView& scroll = *me->scrollView_;
        scroll.setZoomScale(M);
        // Read after the zoom, which changes the content size and, through scrollViewDidZoom, the
        // insets.
        const UIEdgeInsets in = scroll.contentInset();
        const CGSize content = scroll.contentSize();
        const CGSize view = scroll.bounds().size;
        CGPoint offset = CGPointMake(before.x + dx * M / m - dx, before.y + dy * M / m - dy);
        // std::clamp needs a lower bound no greater than the upper one; the inner max ensures that
        // when the content is smaller than the view.
        offset.x = std::clamp(offset.x, -in.left, std::max(-in.left, content.width - view.width + in.right));
        offset.y = std::clamp(offset.y, -in.top, std::max(-in.top, content.height - view.height + in.bottom));
        scroll.setContentOffset(offset);
        const CGFloat top = (me->bounds().size.height - me->cropRect_.size.height) / 2;
        scroll.setContentInset(UIEdgeInsetsMake(top, 0, view.height - me->cropRect_.size.height - top, 0));
    });
}

// Turns the photo a quarter clockwise by changing its orientation tag, not its pixels: up, right,
// down, left and up again. Width and height swap, so setInputImage fits it afresh and the user's
// pan and zoom are dropped.
void PelkImageCropper::actionRotate() {
    if (!inputImage_) return;
    UIImageOrientation next = inputImage_->imageOrientation();
    switch (next) {
        case UIImageOrientationUp: next = UIImageOrientationRight; break;
        case UIImageOrientationDown: next = UIImageOrientationLeft; break;
        case UIImageOrientationLeft: next = UIImageOrientationUp; break;
        case UIImageOrientationRight: next = UIImageOrientationDown; break;
        default: break;  // mirrored photos are not turned
    }
    setInputImage(UIImage::imageWithCGImage(inputImage_->CGImage(), inputImage_->scale(), next));
}

UIImageRef PelkImageCropper::getCroppedImage() {
    if (!inputImage_) return nullptr;
    const CGAffineTransform t = CATransform3DGetAffineTransform(imgView_->layer()->transform());
    // Zooming scales the view without turning it, so t.b is 0 and so is the angle.
    const double r = std::atan2(t.b, t.a);
    auto upright = UIImage_CS_Extensions::fixOrientation(inputImage_);
    // A turn of nothing would only copy the whole photo once more.
    if (r != 0) upright = UIImage_CS_Extensions::imageRotatedByRadians(upright, r);
    if (realCropsize_.width <= 0 || realCropsize_.height <= 0) return upright;  // nothing to crop to
    const CGFloat z = scrollView_->zoomScale();
    const CGRect crop = maskView_->cropRect();
    const CGPoint offset = scrollView_->contentOffset();
    // From view to photo points: add the offset, then divide by the zoom. In the 1000 x 1500
    // example the hole's top is (146 - 52.25) / 0.375 = 250 and its side 375 / 0.375 = 1000, the
    // middle square of the photo.
    const CGRect inPhoto = CGRectMake((crop.origin.x + offset.x) / z, (crop.origin.y + offset.y) / z, crop.size.width / z,
                                      crop.size.height / z);
    auto cropped = UIImage_CS_Extensions::cropImage(upright, inPhoto);
    if (!cropped) return nullptr;
    const CGSize got = cropped->size();
    if (got == realCropsize_) return cropped;
    // A crop of the crop's shape but for the pixels its edges were rounded to (a turned photo at
    // a fractional zoom) is drawn at exactly the crop size; any other is fitted to cover it.
    if (got.width > 0 && std::abs(got.height * realCropsize_.width / got.width - realCropsize_.height) <= 2) {
        return UIImage_CS_Extensions::resizedImageToSize(cropped, realCropsize_);
    }
    if (got.width != realCropsize_.width) cropped = UIImage_CS_Extensions::resizedImageToFitInSize(cropped, realCropsize_, true);
    return cropped;
}

// Cuts the photo anew on each call. An empty PNG result is reported as false and nothing is
// written.
bool PelkImageCropper::saveCroppedImage(const std::string& path) {
    auto png = UIImagePNGRepresentation(getCroppedImage());
    return png && png->writeToFile(path, true);
}
