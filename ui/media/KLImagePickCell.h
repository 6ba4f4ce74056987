#pragma once
// A square of the chosen-photos grid: the photo filling it, and a tap action.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/collection/UICollectionViewCell.h"
#include "platform/uikit/controls/UIImageView.h"

class KLImagePickCell : public UICollectionViewCell {
public:
    void initWithFrame(const CGRect& frame) override;
    void prepareForReuse() override;

    UIImageRef image() const { return imageView_->image(); }
    void setImage(const UIImageRef& image) { imageView_->setImage(image); }
    void setContentMode(UIViewContentMode mode) override;
    // Loads the URL under the spinner (touches allowed), the placeholder meanwhile.
    void setUrl(const std::string& url, const UIImageRef& placeholder);

    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    std::function<void()> singleTapGestureBlock;

private:
    void tapped();
    std::shared_ptr<UIImageView> imageView_;
};
