#include "platform/uikit/controls/UIImageView.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(UIImageView) {}

namespace platform {

const char* contentsGravityForContentMode(UIViewContentMode mode) {
    switch (mode) {
        case UIViewContentModeScaleAspectFit: return kCAGravityResizeAspect;
        case UIViewContentModeScaleAspectFill: return kCAGravityResizeAspectFill;
        case UIViewContentModeCenter: return kCAGravityCenter;
        case UIViewContentModeTop: return kCAGravityTop;
        case UIViewContentModeBottom: return kCAGravityBottom;
        case UIViewContentModeLeft: return kCAGravityLeft;
        case UIViewContentModeRight: return kCAGravityRight;
        case UIViewContentModeTopLeft: return kCAGravityTopLeft;
        case UIViewContentModeTopRight: return kCAGravityTopRight;
        case UIViewContentModeBottomLeft: return kCAGravityBottomLeft;
        case UIViewContentModeBottomRight: return kCAGravityBottomRight;
        default: return kCAGravityResize;
    }
}

}  // namespace platform

UIImageView::UIImageView() {
    static const bool registered = [] {
        UIView::registerNonDrawingClass(typeid(UIImageView));
        return true;
    }();
    (void)registered;
    setUserInteractionEnabled(false);
}

void UIImageView::initWithImage(const UIImageRef& image) { initWithImage(image, nullptr); }

void UIImageView::initWithImage(const UIImageRef& image, const UIImageRef& highlightedImage) {
    initWithFrame({CGPointZero, image ? image->size() : CGSizeZero});
    image_ = image;
    highlightedImage_ = highlightedImage;
    showImage();
}

UIImageRef UIImageView::displayedImage() const {
    return (highlighted_ && highlightedImage_) ? highlightedImage_ : image_;
}

void UIImageView::showImage() {
    auto shown = displayedImage();
    layer()->setContents(shown);
    if (shown) layer()->setContentsScale(shown->scale());
    layer()->setContentsGravity(platform::contentsGravityForContentMode(contentMode()));
}

void UIImageView::setImage(const UIImageRef& image) {
    if (image == image_) return;
    image_ = image;
    showImage();
    invalidateIntrinsicContentSize();
}

void UIImageView::setHighlightedImage(const UIImageRef& image) {
    highlightedImage_ = image;
    showImage();
}

void UIImageView::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    showImage();
}

CGSize UIImageView::sizeThatFits(CGSize) const { return image_ ? image_->size() : CGSizeZero; }

CGSize UIImageView::intrinsicContentSize() const {
    if (!image_) return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric};
    return image_->size();
}

void UIImageView::layoutSubviews() {
    // The content mode may have changed since the image was set.
    layer()->setContentsGravity(platform::contentsGravityForContentMode(contentMode()));
}
