#include "ui/overlays/KLActivityIndicatorView.h"

#include <cmath>

#include "platform/graphics/CGColorSpace.h"
#include "platform/graphics/CGGradient.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/view/CAAnimation.h"

namespace {

// The ring: a stroke a tenth of the width wide from -45 degrees round through the top, left
// and bottom to -315, leaving a quarter open on the right; a soft shadow in the ring's colour;
// filled with a gradient that keeps the colour to the middle and fades it out towards the end.
UIImageRef activityIndicatorRingImage(const UIColorRef& color, CGSize size) {
    const CGFloat w = size.width;
    const CGFloat h = size.height;
    UIGraphicsBeginImageContextWithOptions(size, false, 0);
    auto c = UIGraphicsGetCurrentContext();
    if (!c) return nullptr;
    const CGFloat lineWidth = 0.1 * w;
    const CGFloat radius = (w - lineWidth - 2) / 2;
    CGContextSetLineWidth(c, lineWidth);
    CGContextSetLineCap(c, kCGLineCapRound);
    // In this y-down space the decreasing angles run anticlockwise on screen: up from the top
    // right corner, over the top and the left, round to the bottom right.
    CGContextAddArc(c, w / 2, h / 2, radius, -M_PI / 4, -7 * M_PI / 4, 1);
    CGContextReplacePathWithStrokedPath(c);
    auto outline = CGContextCopyPath(c);
    const CGRect box = CGContextGetPathBoundingBox(c);

    const CGColorRef base = color ? color->CGColor() : UIColor::blackColor()->CGColor();
    CGContextSetShadowWithColor(c, CGSizeMake(0, 0.5), 0.5, CGColorCreateCopyWithAlpha(base, 0.3));
    CGContextBeginTransparencyLayer(c, nullptr);
    CGContextAddPath(c, outline);
    CGContextClip(c);
    const std::vector<CGColorRef> colors{base, base, CGColorCreateCopyWithAlpha(base, 0)};
    const CGFloat locations[] = {0, 0.5, 1};
    auto gradient = CGGradientCreateWithColors(CGColorSpaceCreateDeviceRGB(), colors, locations);
    CGContextDrawLinearGradient(c, gradient, CGPointMake(0, 0),
                                CGPointMake(CGRectGetMaxX(box) - w / 8, CGRectGetMaxY(box) - w / 8), 0);
    CGContextEndTransparencyLayer(c);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

}  // namespace

void KLActivityIndicatorView::initWithIndicatorColorAndSize(const UIColorRef& color, CGSize size) {
    initWithFrame(CGRectMake(0, 0, size.width, size.height));
    contentImage_ = alloc<UIImageView>();
    contentImage_->initWithImage(activityIndicatorRingImage(color, size));
    contentImage_->setFrame(bounds());
    addSubview(contentImage_);
    setHidden(true);
}

bool KLActivityIndicatorView::isAnimating() const { return layer()->animationForKey(kRotateAnimationKey) != nullptr; }

void KLActivityIndicatorView::startAnimation() {
    if (isAnimating()) return;
    auto rotate = CABasicAnimation::animationWithKeyPath("transform.rotation");
    rotate->setFromValue(Value(0.0));
    rotate->setToValue(Value(2 * M_PI));
    rotate->setDuration(1);
    rotate->setRepeatCount(HUGE_VALF);
    layer()->addAnimation(rotate, kRotateAnimationKey);
    setHidden(false);
}

void KLActivityIndicatorView::stopAnimation() {
    layer()->removeAnimationForKey(kRotateAnimationKey);
    setHidden(true);
}
