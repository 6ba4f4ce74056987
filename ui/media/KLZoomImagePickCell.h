#pragma once
// A page of the photo pager: the photo across the page width in a scroll view that zooms from 1
// to 2.5 (double tap zooms in around the tap, or back), a tall photo top-aligned and scrollable.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/collection/UICollectionViewCell.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/scroll/UIScrollView.h"

class KLZoomImagePickCell : public UICollectionViewCell, public UIScrollViewDelegate {
public:
    void initWithFrame(const CGRect& frame) override;
    void prepareForReuse() override;

    UIImageRef image() const { return imageView_->image(); }
    void setImage(const UIImageRef& image);
    void setContentMode(UIViewContentMode mode) override;
    // Loads the URL under the spinner (touches allowed), the placeholder meanwhile.
    void setUrl(const std::string& url, const UIImageRef& placeholder);
    void resizeSubviews();

    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    const UIScrollViewRef& scrollView() const { return scrollView_; }
    const UIViewRef& imageContainerView() const { return imageContainerView_; }
    std::function<void()> singleTapGestureBlock;

    std::optional<UIViewRef> viewForZoomingInScrollView(const UIScrollViewRef& scrollView) override;
    void scrollViewDidZoom(const UIScrollViewRef& scrollView) override;

private:
    void singleTap();
    void doubleTap(const std::shared_ptr<UIGestureRecognizer>& recognizer);

    std::shared_ptr<UIImageView> imageView_;
    UIScrollViewRef scrollView_;
    UIViewRef imageContainerView_;
};
