/*
 * Shows a content view in a bubble beside a host view, with an optional arrow pointing at the
 * host. The popover itself is a transparent view over the whole key window; inside it, a
 * shape-layer view draws bubble, arrow and shadow from one path. Presenting stores the host
 * weakly, attaches the popover and then lays the bubble out in window coordinates. Closing is
 * driven by hit testing: a touch elsewhere closes at once, one on the content or host after a
 * short delay. A separate helper renders a picture as a bordered circle.
 */
#include "ui/overlays/KLPopoverView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/graphics/UIBezierPath.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/events/UITouch.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLPopoverView) {}
KELO_CLASS(KLShapeView) {}

namespace {

// Smallest distance kept between the bubble and the screen's left and right edges; the vertical
// position is not limited.
constexpr CGFloat kPopoverScreenMargin = 15;
// Distance from the arrow's base to its tip, and also half the width of the base.
constexpr CGFloat kPopoverArrowDepth = 8;
// Space left before the bubble when the arrow is on its left or top side. The tip is then at 15 -
// 8 = 7, which is the literal 7 in the arrow paths.
constexpr CGFloat kPopoverArrowRoom = 15;

}  // namespace

// ---- KLShapeView ----------------------------------------------------------------------------

std::shared_ptr<CALayer> KLShapeView::makeBackingLayer() const { return alloc<CAShapeLayer>(); }

// The cast succeeds because makeBackingLayer supplies a CAShapeLayer.
std::shared_ptr<CAShapeLayer> KLShapeView::shapeLayer() const { return std::dynamic_pointer_cast<CAShapeLayer>(layer()); }

// ---- KLPopoverView --------------------------------------------------------------------------

void KLPopoverView::initWithContentView(const UIViewRef& contentView) {
    // Covers the whole window so that touches anywhere are put to pointInside. Without a key
    // window the screen's bounds serve instead.
    auto window = UIApplication::sharedApplication()->keyWindow();
    initWithFrame(window ? window->bounds() : UIScreen::mainScreen()->bounds());
    contentView_ = contentView;
    setBackgroundColor(UIColor::clearColor());
}

void KLPopoverView::presentFromView(const UIViewRef& host) {
    // While presented, a further call is ignored, even with a different host. The
    // failed-precondition return below leaves presented_ false, so a later call can still succeed.
    if (presented_) return;
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window || !host) return;
    host_ = host;
    presented_ = true;
    window->addSubview(self<UIView>());
    // Built on the first presentation and kept through dismiss, so presenting again only repeats
    // the layout. It must exist before layoutBubble, which uses it without a check.
    if (!containerView_) {
        containerView_ = alloc<KLShapeView>();
        containerView_->initWithFrame(CGRectZero);
        addSubview(containerView_);
        if (contentView_) containerView_->addSubview(contentView_);
    }
    layoutBubble();
}

void KLPopoverView::layoutBubble() {
    auto host = host_.lock();
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!host || !window) return;
    // The popover fills the window, so window coordinates also serve as coordinates for its
    // subviews.
    const CGRect f = host->convertRectToView(host->bounds(), window.get());
    const CGSize content = contentView_ ? contentView_->bounds().size : CGSizeZero;
    const UIEdgeInsets in = contentInsets_;
    const CGFloat w = content.width + in.left + in.right;
    const CGFloat h = content.height + in.top + in.bottom;

    CGPoint origin;
    // For a 120 by 60 bubble and a host spanning x 200 to 240 and y 300 to 320, the origin is
    // (240, 280) on the right, (160, 320) below, (80, 280) on the left and (160, 240) above.
    switch (position_) {
        case kPositionRight: origin = CGPointMake(CGRectGetMaxX(f), CGRectGetMidY(f) - h / 2); break;
        case kPositionBelow: origin = CGPointMake(CGRectGetMidX(f) - w / 2, CGRectGetMaxY(f)); break;
        case kPositionLeft: origin = CGPointMake(CGRectGetMinX(f) - w, CGRectGetMidY(f) - h / 2); break;
        default: origin = CGPointMake(CGRectGetMidX(f) - w / 2, CGRectGetMinY(f) - h); break;
    }
    CGPoint contentOrigin = CGPointMake(in.left, in.top);
    CGPoint shapeOrigin = CGPointZero;
    // On these two sides the arrow lies between the container's origin and the bubble, so bubble
    // and content both move by the arrow's room. On the other sides the arrow extends past w or h
    // and nothing has to move.
    if (showArrow_ && position_ == kPositionRight) {
        contentOrigin.x += kPopoverArrowRoom;
        shapeOrigin.x = kPopoverArrowRoom;
    } else if (showArrow_ && position_ == kPositionBelow) {
        contentOrigin.y += kPopoverArrowRoom;
        shapeOrigin.y = kPopoverArrowRoom;
    }
    if (contentView_) contentView_->setFrame(CGRectMake(contentOrigin.x, contentOrigin.y, content.width, content.height));

    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    if (origin.x < kPopoverScreenMargin) {
        origin.x = kPopoverScreenMargin;
    } else if (origin.x + w > screenWidth - kPopoverScreenMargin) {
        origin.x = screenWidth - kPopoverScreenMargin - w;
    }
    CGRect frame = CGRectMake(origin.x, origin.y, w, h);

    auto path = UIBezierPath::bezierPathWithRoundedRect(CGRectMake(shapeOrigin.x, shapeOrigin.y, w, h), 4);
    if (showArrow_) {
        // The host's centre in bubble coordinates, taken after the clamp above so the arrow still
        // points at the host when the bubble was pushed sideways. With the centre at 350, w 120
        // and a 375-point screen, x goes from 290 to 240 and a is 110.
        const CGFloat a = CGRectGetMidX(f) - frame.origin.x;
        auto arrow = UIBezierPath::bezierPath();
        switch (position_) {
            case kPositionRight:
                arrow->moveToPoint(CGPointMake(7, h / 2));
                arrow->addLineToPoint(CGPointMake(kPopoverArrowRoom, h / 2 - kPopoverArrowDepth));
                arrow->addLineToPoint(CGPointMake(kPopoverArrowRoom, h / 2 + kPopoverArrowDepth));
                break;
            case kPositionBelow:
                arrow->moveToPoint(CGPointMake(a, 7));
                arrow->addLineToPoint(CGPointMake(a + kPopoverArrowDepth, kPopoverArrowRoom));
                arrow->addLineToPoint(CGPointMake(a - kPopoverArrowDepth, kPopoverArrowRoom));
                break;
            case kPositionLeft:
                arrow->moveToPoint(CGPointMake(w + kPopoverArrowDepth, h / 2));
                arrow->addLineToPoint(CGPointMake(w, h / 2 - kPopoverArrowDepth));
                arrow->addLineToPoint(CGPointMake(w, h / 2 + kPopoverArrowDepth));
                break;
            default:
                arrow->moveToPoint(CGPointMake(a, h + kPopoverArrowDepth));
                arrow->addLineToPoint(CGPointMake(a + kPopoverArrowDepth, h));
                arrow->addLineToPoint(CGPointMake(a - kPopoverArrowDepth, h));
                frame.origin.y -= kPopoverArrowDepth;  // the tip touches the host's top edge
                break;
        }
        arrow->closePath();
        // Joining the arrow to the bubble's path lets one fill and one shadow cover both.
        path->appendPath(arrow);
    }
    containerView_->setFrame(frame);
    auto shape = containerView_->shapeLayer();
    shape->setPath(path->CGPath());
    shape->setShadowPath(path->CGPath());
    shape->setFillColor((contentBackgroundColor_ ? contentBackgroundColor_ : KLPalette::rgb(255, 247, 238))->CGColor());
    shape->setShadowColor(UIColor::darkGrayColor()->CGColor());
    shape->setShadowRadius(2);
    shape->setShadowOpacity(0.2f);
    shape->setShadowOffset(CGSizeMake(0, 2));
}

void KLPopoverView::dismiss() {
    // Makes repeated calls harmless, such as a delayed dismissal that arrives after the popover
    // was already closed.
    if (!presented_) return;
    presented_ = false;
    removeFromSuperview();
}

// Has side effects: for touch events, hit testing is also what closes the popover. Other events
// get the ordinary answer.
bool KLPopoverView::pointInside(CGPoint point, const UIEventRef& event) {
    if (!event || event->type() != UIEventTypeTouches) return UIView::pointInside(point, event);
    // Tests the content view and not the bubble, so the insets and the arrow count as outside.
    const bool onContent =
        contentView_ && CGRectContainsPoint(contentView_->bounds(), convertPointToView(point, contentView_.get()));
    auto host = host_.lock();
    const bool onHost = host && CGRectContainsPoint(host->bounds(), convertPointToView(point, host.get()));
    // Returning true keeps the touch in the popover, so controls in the content can receive it and
    // the host beneath does not. The dismissal is delayed so the popover isn't removed during this
    // hit test.
    if (onContent || onHost) {
        // The pending block must not keep the popover alive.
        std::weak_ptr<KLPopoverView> weak = self<KLPopoverView>();
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, platform::secondsToNanos(kTouchDismissDelay)),
                       dispatch_get_main_queue(), [weak] {
                           if (auto popover = weak.lock()) popover->dismiss();
                       });
        return true;
    }
    if (presented_) dismiss();
    // Lets the touch that closed the popover go on to the view beneath.
    return false;
}

// ---- UIImage(ChatView) ----------------------------------------------------------------------

namespace UIImage_ChatView {

UIImageRef imageAsCircleWithDiamter(const UIImageRef& image, CGFloat diameter, const UIColorRef& borderColor,
                                    CGFloat borderWidth, CGSize shadowOffSet) {
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // diameters.
    if (!image || !(diameter > 0)) return nullptr;
    const CGFloat margin = 0.15 * diameter;
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(diameter + margin, diameter + margin), false, 0);
    auto c = UIGraphicsGetCurrentContext();
    if (!c) return nullptr;
    // For a diameter of 100 the canvas is 115 wide and the circle runs from 15 to 100, leaving 15
    // points on each side for the border's outer half and the shadow.
    const CGRect circle = CGRectMake(margin, margin, diameter - margin, diameter - margin);
    const bool shadow = shadowOffSet.width != 0 || shadowOffSet.height != 0;
    if (shadow) CGContextSetShadowWithColor(c, shadowOffSet, 3, UIColor::colorWithWhite(0, 0.45)->CGColor());
    CGContextAddEllipseInRect(c, circle);
    if (borderColor) CGContextSetStrokeColorWithColor(c, borderColor->CGColor());
    CGContextSetLineWidth(c, borderWidth);
    CGContextDrawPath(c, kCGPathFillStroke);
    // The picture itself casts no shadow: it lies on the circle that did.
    CGContextSetShadowWithColor(c, CGSizeZero, 0, nullptr);
    // Drawing the path consumed it, so the ellipse is added again for the clip.
    CGContextAddEllipseInRect(c, circle);
    CGContextClip(c);
    // Stretches the picture to the circle's square. The border's stroke is centred on the circle's
    // edge, so an opaque picture covers its inner half: a width of 4 shows as 2.
    image->drawInRect(circle);
    auto result = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return result;
}

}  // namespace UIImage_ChatView
