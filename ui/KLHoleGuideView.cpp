/*
 * Paints a dimming overlay with holes cut into it. The add methods turn each request into a hole
 * record of the matching class and type, append it to holes_ and ask for a redraw; drawRect later
 * walks that list, laying down the dimming colour first and then clearing or darkening the holes.
 * A custom-view hole also puts its view into the overlay as a subview. Holes accumulate: only
 * initWithFrame empties the list, so it has to run before the first hole is added.
 */
#include "ui/KLHoleGuideView.h"

#include "platform/graphics/UIBezierPath.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/view/UIWindow.h"

namespace {

constexpr CGFloat kHoleGuideBorderOutset = 4;

// Fills the hole: transparent normally, darker in the dark-focus mode; the blend mode is kept
// to this fill, so the outline drawn next shows.
void fillHoleGuideHole(const CGContextRef& c, const CGPathRef& path, bool darkFocus) {
    CGContextSaveGState(c);
    if (darkFocus) {
        CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(0, 0.7)->CGColor());
        CGContextSetBlendMode(c, kCGBlendModePlusDarker);
    } else {
        CGContextSetFillColorWithColor(c, UIColor::clearColor()->CGColor());
        CGContextSetBlendMode(c, kCGBlendModeClear);
    }
    CGContextAddPath(c, path);
    CGContextFillPath(c);
    CGContextRestoreGState(c);
}

void strokeHoleGuideBorder(const CGContextRef& c, const CGPathRef& path, CGFloat width) {
    CGContextSaveGState(c);
    CGContextSetLineWidth(c, width);
    CGContextSetLineCap(c, kCGLineCapRound);
    // Four points on, four off. The round caps add half the line width to both ends of a dash, so
    // at width 1 a dash shows as 5 points and the gap as 3.
    const CGFloat dash[] = {4, 4};
    CGContextSetLineDash(c, 0, dash, 2);
    CGContextSetStrokeColorWithColor(c, UIColor::whiteColor()->CGColor());
    CGContextAddPath(c, path);
    CGContextStrokePath(c);
    CGContextRestoreGState(c);
}

CGPathRef holeGuideRectPath(const CGRect& rect) {
    auto path = CGPathCreateMutable();
    CGPathAddRect(path, nullptr, rect);
    return path;
}

}  // namespace

void KLHoleGuideView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    dimmingColor_ = UIColor::colorWithWhite(0, 0.7);
    dashlineBorderColor_ = UIColor::whiteColor();
    dashlineBorderWidth_ = 1;
    isDarkFocusView_ = false;
    holes_.clear();
    // Runs last so that colours or holes set by a derived class survive; any earlier, the defaults
    // and the clear above would wipe them.
    setUpGuideView();
}

void KLHoleGuideView::addHole(const std::shared_ptr<KLHole>& hole) {
    holes_.push_back(hole);
    setNeedsDisplay();
}

void KLHoleGuideView::addHoleRectOnRect(const CGRect& rect) {
    auto hole = alloc<KLRectHole>();
    // drawRect picks its branch by this type, not by the class: a rounded hole left at the default
    // type would be drawn with square corners.
    hole->setHoleType(KLHole::kRect);
    hole->setHoleRect(rect);
    addHole(hole);
}

void KLHoleGuideView::addHoleRoundedRectOnRectCornerRadius(const CGRect& rect, CGFloat radius) {
    auto hole = alloc<KLRoundedRectHole>();
    hole->setHoleType(KLHole::kRoundedRect);
    hole->setHoleRect(rect);
    hole->setHoleCornerRadius(radius);
    addHole(hole);
}

void KLHoleGuideView::addCustomViewOnRect(const UIViewRef& view, const CGRect& rect) {
    auto hole = alloc<KLCustomRectHole>();
    hole->setHoleType(KLHole::kCustomRect);
    hole->setHoleRect(rect);
    hole->setCustomView(view);
    // Placed now rather than only while drawing, so the tree is complete before the first draw.
    if (view) {
        view->setFrame(rect);
        addSubview(view);
    }
    addHole(hole);
}

void KLHoleGuideView::showInTopWindow() {
    // Without a key window nothing is shown, and the caller gets no sign of it.
    if (auto window = UIApplication::sharedApplication()->keyWindow()) window->addSubview(self<UIView>());
}

void KLHoleGuideView::showInParentView(const UIViewRef& parent) {
    if (parent) parent->addSubview(self<UIView>());
}

void KLHoleGuideView::setDimmingColor(const UIColorRef& color) {
    dimmingColor_ = color;
    setNeedsDisplay();
}

void KLHoleGuideView::setDashlineBorderWidth(CGFloat width) {
    dashlineBorderWidth_ = width;
    setNeedsDisplay();
}

void KLHoleGuideView::setIsDarkFocusView(bool on) {
    isDarkFocusView_ = on;
    if (on) dimmingColor_ = UIColor::clearColor();
    setNeedsDisplay();
}

void KLHoleGuideView::drawRect(const CGRect& rect) {
    auto c = UIGraphicsGetCurrentContext();
    if (!c) return;
    // The dimming has to come before the holes, which erase it where they lie. A null colour skips
    // it.
    if (dimmingColor_) {
        CGContextSetFillColorWithColor(c, dimmingColor_->CGColor());
        CGContextFillRect(c, rect);
    }
    const CGRect frame = this->frame();
    for (const auto& hole : holes_) {
        auto rectHole = std::dynamic_pointer_cast<KLRectHole>(hole);
        // A plain KLHole carries no rectangle, so there is nothing to draw for it.
        if (!rectHole) continue;
        CGContextSetFillColorWithColor(c, UIColor::clearColor()->CGColor());
        // The hole is cut to the frame before the outline is derived from it, so an outline may
        // still run past the edge: a hole at (0, 65, 375, 110) is outlined at (-4, 61, 383, 118).
        const CGRect r = CGRectIntersection(rectHole->holeRect(), frame);
        switch (hole->holeType()) {
            case KLHole::kRect: {
                UIRectFill(r);
                fillHoleGuideHole(c, holeGuideRectPath(r), isDarkFocusView_);
                strokeHoleGuideBorder(c, holeGuideRectPath(CGRectInset(r, -kHoleGuideBorderOutset, -kHoleGuideBorderOutset)),
                                      dashlineBorderWidth_);
                break;
            }
            case KLHole::kRoundedRect: {
                auto rounded = std::dynamic_pointer_cast<KLRoundedRectHole>(hole);
                const CGFloat radius = rounded ? rounded->holeCornerRadius() : 0;
                fillHoleGuideHole(c, UIBezierPath::bezierPathWithRoundedRect(r, radius)->CGPath(),
                                  isDarkFocusView_);
                strokeHoleGuideBorder(
                    c,
                    UIBezierPath::bezierPathWithRoundedRect(
                        CGRectInset(r, -kHoleGuideBorderOutset, -kHoleGuideBorderOutset), radius)
                        ->CGPath(),
                    dashlineBorderWidth_);
                break;
            }
            case KLHole::kCustomRect: {
                auto custom = std::dynamic_pointer_cast<KLCustomRectHole>(hole);
                // Normally the view was placed when the hole was added; this puts it back if it
                // has since left the overlay, and the check avoids adding it again at each draw.
                if (custom && custom->customView() && custom->customView()->superview().get() != this) {
                    custom->customView()->setFrame(custom->holeRect());
                    addSubview(custom->customView());
                }
                UIRectFill(r);
                fillHoleGuideHole(c, holeGuideRectPath(r), isDarkFocusView_);
                break;
            }
            default:
                break;
        }
    }
}
