#pragma once
// The app's spinner: a three-quarter ring in one colour that fades out towards its end, drawn
// once into an image when the view is made, and a view that turns it (one turn a second)
// while animating. It starts hidden; startAnimation shows it and stopAnimation hides it.
// Toasts, loading boxes, buttons and list footers reuse it.

#include <memory>

#include "platform/graphics/UIColor.h"
#include "platform/uikit/view/UIView.h"

class UIImageView;

class KLActivityIndicatorView : public UIView {
public:
    // The key of the turning animation on the layer.
    static constexpr const char* kRotateAnimationKey = "rotate";

    // Draws the ring of that colour and size; the view gets the frame (0, 0, size) and is hidden.
    void initWithIndicatorColorAndSize(const UIColorRef& color, CGSize size);

    // Turns one turn a second without end, unless already turning; shows the view.
    void startAnimation();
    // Stops turning and hides the view.
    void stopAnimation();
    bool isAnimating() const;

    const std::shared_ptr<UIImageView>& contentImage() const { return contentImage_; }

private:
    std::shared_ptr<UIImageView> contentImage_;
};
