#pragma once
// The view in which the user fits a photo to a crop frame: the photo in a zooming scroll view
// under a dimming mask with a hole (the crop rectangle, full width, of the crop size's aspect
// ratio, centred vertically). Pan and zoom (a double tap zooms in around the tap or restores),
// quarter turns, and the cropped image at the real crop size.

#include <memory>
#include <string>

#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/events/UIGestureRecognizer.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/UIView.h"

class UITapGestureRecognizer;

// The dimming mask: black at alpha 0.8 everywhere but the hole (an ellipse for style 1).
class MaskView : public UIView {
public:
    const CGRect& cropRect() const { return cropRect_; }
    // Takes effect at the mask's next drawing (a different rectangle asks for one).
    void setCropRect(const CGRect& rect);
    long cropStyle() const { return cropStyle_; }
    void setCropStyle(long style);
    void drawRect(const CGRect& rect) override;

private:
    CGRect cropRect_ = CGRectZero;
    long cropStyle_ = 0;
};

class PelkImageCropper : public UIView, public UIScrollViewDelegate, public UIGestureRecognizerDelegate {
public:
    // From an interface file: builds the subviews, then restores.
    void awakeFromNib() override;
    // In code: a cropper of the frame size at the origin, with the photo and crop size.
    void initWithImageFrameSizeCropSize(const UIImageRef& image, CGSize frameSize, CGSize cropSize);

    void setCropSize(CGSize size);
    void setCropStyle(long style);
    void setInputImage(const UIImageRef& image);
    void actionRestore(bool animated);
    void actionRotate();
    void DoubleTapAction(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    // The crop at the real crop size; the photo upright and uncropped while no crop size is set.
    UIImageRef getCroppedImage();
    // PNG, atomically; whether it was written.
    bool saveCroppedImage(const std::string& path);

    // Kept empty: the scroll view does the panning and zooming.
    void panAction() {}
    void zoomAction() {}
    void RotationAction() {}
    void actionRestore() {}

    std::optional<UIViewRef> viewForZoomingInScrollView(const UIScrollViewRef& scrollView) override;
    void scrollViewDidZoom(const UIScrollViewRef& scrollView) override;

    const UIImageRef& inputImage() const { return inputImage_; }
    const std::shared_ptr<UIImageView>& imgView() const { return imgView_; }
    const UIScrollViewRef& scrollView() const { return scrollView_; }
    const std::shared_ptr<MaskView>& maskView() const { return maskView_; }
    CGSize realCropsize() const { return realCropsize_; }
    CGFloat imageScale() const { return imageScale_; }
    const CGRect& cropRect() const { return cropRect_; }
    const std::shared_ptr<UITapGestureRecognizer>& doubleTap() const { return doubleTap_; }

private:
    void buildSubviews(bool bothIndicators);
    void restoreNow();
    void configScrollViewContentInset();

    UIImageRef inputImage_;
    std::shared_ptr<UIImageView> imgView_;
    UIScrollViewRef scrollView_;
    std::shared_ptr<MaskView> maskView_;
    std::shared_ptr<UITapGestureRecognizer> doubleTap_;
    CGSize realCropsize_ = CGSizeZero;
    CGFloat imageScale_ = 1;
    CGRect cropRect_ = CGRectZero;
    long cropStyle_ = 0;
};
using PelkImageCropperRef = std::shared_ptr<PelkImageCropper>;
