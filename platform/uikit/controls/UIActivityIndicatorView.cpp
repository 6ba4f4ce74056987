/*
 * Draws a ring of fading spokes and turns it by moving the index of the brightest one. While
 * animating, a repeating timer advances spoke_ and asks for a redraw, and drawRect derives each
 * spoke's opacity from its distance behind that index. Visibility follows from animating_ and
 * hidesWhenStopped_, so the methods that change either one also update the hidden state.
 */
#include "platform/uikit/controls/UIActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"

KELO_CLASS(UIActivityIndicatorView) {}

UIActivityIndicatorView::UIActivityIndicatorView() {
    setUserInteractionEnabled(false);
    setOpaque(false);
    UIView::setHidden(true);
}

UIActivityIndicatorView::~UIActivityIndicatorView() {
    // The run loop keeps a scheduled timer alive, so dropping the pointer alone would not stop it.
    if (timer_) timer_->invalidate();
}

void UIActivityIndicatorView::initWithActivityIndicatorStyle(UIActivityIndicatorViewStyle style) {
    style_ = style;
    initWithFrame({CGPointZero, sizeForStyle(style)});
}

void UIActivityIndicatorView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    UIView::setHidden(hidesWhenStopped_ && !animating_);
}

CGSize UIActivityIndicatorView::sizeForStyle(UIActivityIndicatorViewStyle style) {
    return style == UIActivityIndicatorViewStyleWhiteLarge ? CGSize{37, 37} : CGSize{20, 20};
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
    style_ = style;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

UIColorRef UIActivityIndicatorView::color() const {
    if (color_) return color_;
    return style_ == UIActivityIndicatorViewStyleGray ? UIColor::grayColor() : UIColor::whiteColor();
}

void UIActivityIndicatorView::setColor(UIColorRef color) {
    platform::noteAppearancePropertySet(*this, "color");
    color_ = std::move(color);
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // A running spinner stays visible; the new setting takes effect when it stops.
    if (!animating_) UIView::setHidden(hides);
}

void UIActivityIndicatorView::startAnimating() {
    // A second start neither resets the spoke nor schedules another timer.
    if (animating_) return;
    animating_ = true;
    spoke_ = 0;
    UIView::setHidden(false);
    setNeedsDisplay();
    std::weak_ptr<UIActivityIndicatorView> weak = weakSelf<UIActivityIndicatorView>();
    // Twelve steps of 1/12 second make one turn a second. The weak capture keeps the timer from
    // holding the view alive.
    timer_ = NSTimer::scheduledTimerWithTimeInterval(1.0 / kSpokes, true, [weak](const std::shared_ptr<NSTimer>& t) {
        auto self = weak.lock();
        if (!self) {
            t->invalidate();
            return;
        }
        self->spoke_ = (self->spoke_ + 1) % kSpokes;
        self->setNeedsDisplay();
    });
}

void UIActivityIndicatorView::stopAnimating() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (!animating_) return;
    animating_ = false;
    if (hidesWhenStopped_) UIView::setHidden(true);
    setNeedsDisplay();
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) const { return sizeForStyle(style_); }

CGSize UIActivityIndicatorView::intrinsicContentSize() const { return sizeForStyle(style_); }

void UIActivityIndicatorView::drawRect(const CGRect&) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    const CGRect b = bounds();
    const CGFloat side = std::min(b.size.width, b.size.height);
    const CGFloat outer = side / 2;
    const CGFloat inner = outer * 0.5;
    const CGPoint c{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
    CGContextSetLineWidth(context, side / 10);
    CGContextSetLineCap(context, kCGLineCapRound);
    for (int i = 0; i < kSpokes; ++i) {
        // Spokes fade behind the leading one.
        const int behind = (spoke_ - i + kSpokes) % kSpokes;
        // The leading spoke has alpha 1 and the one furthest behind 0.3. With spoke_ at 2, spoke
        // 11 is (2 - 11 + 12) % 12 = 3 behind, which gives about 0.81.
        const CGFloat alpha = 1.0 - 0.7 * behind / (kSpokes - 1);
        CGContextSetStrokeColorWithColor(context, color()->colorWithAlphaComponent(alpha)->CGColor());
        const double angle = 2 * std::numbers::pi * i / kSpokes;
        // y grows downwards, so the negated cosine puts spoke 0 at the top and spoke 3 at the
        // right.
        const CGFloat dx = std::sin(angle), dy = -std::cos(angle);
        CGContextMoveToPoint(context, c.x + dx * inner, c.y + dy * inner);
        // Stopping at 0.9 leaves room for the round cap: with side 20 the line ends at 9, and half
        // its width of 2 brings it to the outer radius of 10.
        CGContextAddLineToPoint(context, c.x + dx * outer * 0.9, c.y + dy * outer * 0.9);
        CGContextStrokePath(context);
    }
}
