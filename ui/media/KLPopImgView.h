#pragma once
// A picture full screen, grown out of the small view the user tapped and shrunk back into it by
// a single tap; zoomable up to three times (pinch or double tap), the full-size image loaded
// from its URL with the small picture as placeholder. The opener adds it to the key window.

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/view/UIView.h"
#include "ui/media/KLImageScrollView.h"

class NSURL;
class UITapGestureRecognizer;

class KLPopImgView : public UIView {
public:
    using Block = std::function<void()>;

    void initWithURL(const std::shared_ptr<NSURL>& url, const UIImageRef& holder);
    // The frame is converted from the view into the viewer; width is not used.
    void popImgViewsFrameFromView(const CGRect& frame, const UIViewRef& view, CGFloat width, CGFloat radius);
    void popImgViewsFrameFromView(const CGRect& frame, const UIViewRef& view);
    void popImgView();
    void dismissPop();
    void handleSingleTap(const std::shared_ptr<UIGestureRecognizer>& recognizer);

    void setPopShowBlock(Block block) { popShowBlock_ = std::move(block); }
    void setDismissBlock(Block block) { dismissBlock_ = std::move(block); }

    const UIImageRef& image() const { return image_; }
    const std::shared_ptr<NSURL>& imageUrl() const { return imageUrl_; }
    const KLImageScrollViewRef& scrollView() const { return scrollView_; }
    std::shared_ptr<UIImageView> popImg() const { return popImg_.lock(); }
    const CGRect& imgFrame() const { return imgFrame_; }
    CGFloat radius() const { return radius_; }
    const std::shared_ptr<UITapGestureRecognizer>& singleTap() const { return singleTap_; }

private:
    UIImageRef image_;
    std::shared_ptr<NSURL> imageUrl_;
    KLImageScrollViewRef scrollView_;
    std::weak_ptr<UIImageView> popImg_;
    std::shared_ptr<UITapGestureRecognizer> singleTap_;
    CGRect imgFrame_ = CGRectZero;
    CGFloat radius_ = 0;
    Block popShowBlock_;
    Block dismissBlock_;
};
using KLPopImgViewRef = std::shared_ptr<KLPopImgView>;
