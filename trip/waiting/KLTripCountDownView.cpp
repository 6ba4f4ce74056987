/*
 * Draws two circles as shape layers and shrinks the upper one's arc by animating its strokeStart.
 * Both initializers end in setUp, which creates the layers and the icon and then lays them out
 * with remakePaths; a new frame or icon repeats that layout. There is no timer: the time passes
 * inside the animation, and the layer's own stroke values stay at the full circle.
 */
#include "trip/waiting/KLTripCountDownView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/CATransform3D.h"
#include "platform/graphics/CGPath.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLTripCountDownView) {}

namespace {

std::shared_ptr<CAShapeLayer> countdownRingLayer(const UIColorRef& stroke) {
    auto layer = CAShapeLayer::layer();
    layer->setLineWidth(2);
    layer->setFillColor(UIColor::whiteColor()->CGColor());
    layer->setStrokeColor(stroke->CGColor());
    return layer;
}

}  // namespace

void KLTripCountDownView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setUp();
}

void KLTripCountDownView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    setUp();
}

void KLTripCountDownView::setUp() {
    // These two calls are made for their side effect: each getter creates its layer on first use
    // and adds it. The order puts the orange ring over the grey one, and the icon comes last, on
    // top of both.
    backgroundLayer();
    countdownLayer();
    imageView_ = alloc<UIImageView>();
    imageView_->initWithImage(UIImage::imageNamed("icon_countdown_small"));
    addSubview(imageView_);
    remakePaths();
}

std::shared_ptr<CAShapeLayer> KLTripCountDownView::backgroundLayer() {
    if (!backgroundLayer_) {
        backgroundLayer_ = countdownRingLayer(KLPalette::separator());
        layer()->addSublayer(backgroundLayer_);
    }
    return backgroundLayer_;
}

std::shared_ptr<CAShapeLayer> KLTripCountDownView::countdownLayer() {
    if (!countdownLayer_) {
        countdownLayer_ = countdownRingLayer(KLPalette::accent());
        countdownLayer_->setLineCap(kCALineCapRound);
        countdownLayer_->setStrokeEnd(1);
        countdownLayer_->setStrokeStart(0);
        // The stroke begins at the top of the circle.
        countdownLayer_->setTransform(CATransform3DMakeRotation(-M_PI / 2, 0, 0, 1));
        layer()->addSublayer(countdownLayer_);
    }
    return countdownLayer_;
}

void KLTripCountDownView::setFrame(const CGRect& frame) {
    UIView::setFrame(frame);
    remakePaths();
}

void KLTripCountDownView::remakePaths() {
    // setFrame can run before setUp has made the layers; setUp lays them out itself once they
    // exist.
    if (!backgroundLayer_ || !countdownLayer_) return;
    const CGRect b = bounds();
    // The inset of 1 is half the line width, so the stroke's outer edge just meets the bounds: 90
    // points give a circle 88 wide.
    const CGPathRef ellipse = CGPathCreateWithEllipseInRect(CGRectInset(b, 1, 1), nullptr);
    for (const auto& ring : {backgroundLayer_, countdownLayer_}) {
        // Bounds and position rather than the frame: the orange ring is turned about its centre.
        ring->setBounds(b);
        ring->setPosition(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)));
        ring->setPath(ellipse);
    }
    if (imageView_) imageView_->setCenter(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)));
}

void KLTripCountDownView::setBackground(const std::shared_ptr<UIImage>& image) {
    if (!imageView_) return;
    imageView_->setImage(image);
    imageView_->sizeToFit();
    // sizeToFit may change the icon's size, so it is centred again.
    remakePaths();
}

void KLTripCountDownView::setLeftTimeAndTotalTime(std::int64_t left, std::int64_t total) {
    auto ring = countdownLayer();
    // Removed before the check below, so a call with no time left also ends a running animation.
    ring->removeAnimationForKey(kAnimationKey);
    // Nothing to shrink over: the division would be by zero, or the deadline has passed.
    if (total <= 0 || left <= 0) return;
    // With 300 of 900 seconds left this is about 0.67, so a third of the circle remains and closes
    // over 300 seconds. A left above total would go below 0 and is held at the full circle.
    const double from = std::clamp(1.0 - static_cast<double>(left) / static_cast<double>(total), 0.0, 1.0);
    auto animation = CABasicAnimation::animationWithKeyPath("strokeStart");
    animation->setFromValue(Value(from));
    animation->setToValue(Value(1.0));
    animation->setDuration(static_cast<double>(left));
    ring->addAnimation(animation, kAnimationKey);
}
