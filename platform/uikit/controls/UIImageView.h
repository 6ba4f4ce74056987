#pragma once
// Image views: an image (or its highlighted variant) shown as the layer's contents, placed by
// the content mode. They take no touches unless told to, and want the image's size.

#include <memory>

#include "platform/graphics/UIImage.h"
#include "platform/uikit/view/UIView.h"

class UIImageView : public UIView {
public:
    UIImageView();
    // Sized to the image, at the origin.
    void initWithImage(const UIImageRef& image);
    void initWithImage(const UIImageRef& image, const UIImageRef& highlightedImage);

    const UIImageRef& image() const { return image_; }
    void setImage(const UIImageRef& image);
    const UIImageRef& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(const UIImageRef& image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    // The image shown now.
    UIImageRef displayedImage() const;

    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;

    void layoutSubviews() override;

private:
    void showImage();

    UIImageRef image_;
    UIImageRef highlightedImage_;
    bool highlighted_ = false;
};

namespace platform {
// The layer gravity that places contents as a content mode does.
const char* contentsGravityForContentMode(UIViewContentMode mode);
}  // namespace platform
