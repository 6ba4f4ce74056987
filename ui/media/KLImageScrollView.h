#pragma once
// A zooming scroll view for one picture (its own delegate): the picture at its natural size,
// centred while smaller than the view, a double tap zooming to the maximum around the tap or
// back to the minimum. The user sets the zoom range.

#include <memory>
#include <string>

#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/scroll/UIScrollView.h"

class KLImageScrollView : public UIScrollView, public UIScrollViewDelegate {
public:
    void initWithFrame(const CGRect& frame) override;

    // A new zoom view of the image, zoom 1, centred.
    void displayImage(const UIImageRef& image);
    void displayImageWithURL(const std::string& url, const UIImageRef& placeholder);
    // Loads the URL into the zoom view through the image cache (the placeholder meanwhile) under
    // the loading spinner; the spinner goes when the load ends, the placeholder stays on failure.
    void updateImageWithURL(const std::string& url, const UIImageRef& placeholder);

    const std::shared_ptr<UIImageView>& zoomView() const { return zoomView_; }
    const std::shared_ptr<UITapGestureRecognizer>& doubleTapGes() const { return doubleTapGes_; }

    std::optional<UIViewRef> viewForZoomingInScrollView(const UIScrollViewRef& scrollView) override;
    void scrollViewDidZoom(const UIScrollViewRef& scrollView) override;

private:
    void handleDoubleTap(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void centreZoomView();

    std::shared_ptr<UIImageView> zoomView_;
    std::shared_ptr<UITapGestureRecognizer> doubleTapGes_;
};
using KLImageScrollViewRef = std::shared_ptr<KLImageScrollView>;
