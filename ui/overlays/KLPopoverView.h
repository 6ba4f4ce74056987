#pragma once
// A small bubble pointing at a view on screen (the host) around any content view: a rounded,
// shadowed shape (corners of 4, filled RGB(255, 247, 238) unless told otherwise) with an
// optional triangular arrow (16 wide, 8 deep) towards the host, placed above (0), to the right
// (1), below (2) or to the left (3) of the host and kept 15 points inside the screen's width
// (its height is not corrected). Above and below, the arrow points at the host's centre even
// when the bubble was moved to stay on screen.
//
// The popover is a transparent view as large as the key window, floating over everything. A
// touch on the content or on the host is taken (the content's own controls still get it) and
// the bubble leaves 0.25 s later; a touch anywhere else closes it at once and goes through to
// what lies beneath. A host that has gone away counts as not hit.
//
// A dismissed popover may be presented again; its bubble view is reused and laid out anew.

#include <memory>

#include "platform/graphics/UIGeometry.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/view/UIView.h"

// A view whose backing layer is a shape layer: the bubble is its path.
class KLShapeView : public UIView {
public:
    std::shared_ptr<CALayer> makeBackingLayer() const override;
    std::shared_ptr<CAShapeLayer> shapeLayer() const;
};

class KLPopoverView : public UIView {
public:
    enum Position : long { kPositionAbove = 0, kPositionRight = 1, kPositionBelow = 2, kPositionLeft = 3 };
    static constexpr double kTouchDismissDelay = 0.25;

    // Keeps the content; default insets 10, 12, 10, 12; clear, the key window's bounds.
    void initWithContentView(const UIViewRef& contentView);
    // Shows the bubble at the host; nothing when already presented.
    void presentFromView(const UIViewRef& host);
    // Takes the popover out of the window when presented.
    void dismiss();

    const UIViewRef& contentView() const { return contentView_; }
    const std::shared_ptr<KLShapeView>& containerView() const { return containerView_; }
    const UIEdgeInsets& contentInsets() const { return contentInsets_; }
    void setContentInsets(const UIEdgeInsets& insets) { contentInsets_ = insets; }
    long position() const { return position_; }
    void setPosition(long position) { position_ = position; }
    bool showArrow() const { return showArrow_; }
    void setShowArrow(bool show) { showArrow_ = show; }
    const UIColorRef& contentBackgroundColor() const { return contentBackgroundColor_; }
    void setContentBackgroundColor(const UIColorRef& color) { contentBackgroundColor_ = color; }
    UIViewRef host() const { return host_.lock(); }
    void setHost(const UIViewRef& host) { host_ = host; }
    bool isPresented() const { return presented_; }

    bool pointInside(CGPoint point, const UIEventRef& event) override;

private:
    void layoutBubble();

    UIViewRef contentView_;
    std::shared_ptr<KLShapeView> containerView_;
    UIEdgeInsets contentInsets_{10, 12, 10, 12};
    long position_ = kPositionAbove;
    bool showArrow_ = false;
    UIColorRef contentBackgroundColor_;
    std::weak_ptr<UIView> host_;
    bool presented_ = false;
};

namespace UIImage_ChatView {

// The image in a circle of (diameter - 15 %) at a 15 % margin on a transparent square of
// diameter + 15 %, with a border of the colour and width and, for a non-zero offset, a soft
// black shadow (blur 3, alpha 0.45) cast by the circle. nullptr for no image or a diameter of 0
// or less.
UIImageRef imageAsCircleWithDiamter(const UIImageRef& image, CGFloat diameter, const UIColorRef& borderColor,
                                    CGFloat borderWidth, CGSize shadowOffSet);

}  // namespace UIImage_ChatView
