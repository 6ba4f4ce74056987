/*
 * Builds vector paths for the view layer on top of the Core Graphics path functions and draws them
 * into whatever context is current. The factories start from an empty path made by bezierPath()
 * and add one shape to it, after which the editing methods change the same mutable path in place.
 * The four fill and stroke calls share paint, which wraps its context changes in a save and
 * restore. addClip leaves out that bracket because its effect has to outlast the call. Drawing and
 * clipping do nothing when there is no current context.
 */
#include "platform/graphics/UIBezierPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/UIGraphics.h"

UIBezierPath::UIBezierPath() : path_(CGPathCreateMutable()) {}

UIBezierPathRef UIBezierPath::bezierPath() { return std::make_shared<UIBezierPath>(); }

UIBezierPathRef UIBezierPath::bezierPathWithRect(const CGRect& rect) {
    auto p = bezierPath();
    CGPathAddRect(p->path_, nullptr, rect);
    return p;
}

UIBezierPathRef UIBezierPath::bezierPathWithOvalInRect(const CGRect& rect) {
    auto p = bezierPath();
    CGPathAddEllipseInRect(p->path_, nullptr, rect);
    return p;
}

UIBezierPathRef UIBezierPath::bezierPathWithRoundedRect(const CGRect& rect, CGFloat cornerRadius) {
    CGRect r = CGRectStandardize(rect);
    // NaN is replaced first because std::clamp would pass it through. The size comes from the
    // standardised rectangle, since a negative width or height would put the upper bound below the
    // lower one, which std::clamp does not allow. A 100 by 40 rectangle with radius 30 gets 40 / 2
    // = 20.
    CGFloat radius =
        std::clamp(std::isnan(cornerRadius) ? 0.0 : cornerRadius, 0.0, std::min(r.size.width, r.size.height) / 2);
    return bezierPathWithRoundedRect(rect, UIRectCornerAllCorners, {radius, radius});
}

UIBezierPathRef UIBezierPath::bezierPathWithRoundedRect(const CGRect& rect, unsigned corners, CGSize cornerRadii) {
    auto p = bezierPath();
    // A null rectangle yields an empty path, not a null pointer, so callers can use the result
    // without a check.
    if (CGRectIsNull(rect)) return p;
    // The array below runs around the rectangle from the top left, while the corner bits list
    // bottom left before bottom right, so a bit's position is not its index here. Top left plus
    // bottom right gives radii, none, radii, none.
    CGSize none{0, 0};
    // The view layer's top is the minimum y.
    CGSize radii[4] = {
        (corners & UIRectCornerTopLeft) ? cornerRadii : none,
        (corners & UIRectCornerTopRight) ? cornerRadii : none,
        (corners & UIRectCornerBottomRight) ? cornerRadii : none,
        (corners & UIRectCornerBottomLeft) ? cornerRadii : none,
    };
    platform::appendRoundedRect(*p->path_, nullptr, rect, radii);
    return p;
}

UIBezierPathRef UIBezierPath::bezierPathWithArcCenter(CGPoint center, CGFloat radius, CGFloat startAngle,
                                                      CGFloat endAngle, bool clockwise) {
    auto p = bezierPath();
    p->addArcWithCenter(center, radius, startAngle, endAngle, clockwise);
    return p;
}

UIBezierPathRef UIBezierPath::bezierPathWithCGPath(const CGPathRef& path) {
    auto p = bezierPath();
    p->setCGPath(path);
    return p;
}

void UIBezierPath::moveToPoint(CGPoint p) { CGPathMoveToPoint(path_, nullptr, p.x, p.y); }
void UIBezierPath::addLineToPoint(CGPoint p) { CGPathAddLineToPoint(path_, nullptr, p.x, p.y); }
// The end point comes first here but last in the Core Graphics call, so the arguments are
// reordered; the cubic version does the same.
void UIBezierPath::addQuadCurveToPoint(CGPoint end, CGPoint cp) {
    CGPathAddQuadCurveToPoint(path_, nullptr, cp.x, cp.y, end.x, end.y);
}
void UIBezierPath::addCurveToPoint(CGPoint end, CGPoint cp1, CGPoint cp2) {
    CGPathAddCurveToPoint(path_, nullptr, cp1.x, cp1.y, cp2.x, cp2.y, end.x, end.y);
}

// With clockwise true, an arc from 0 to pi / 2 starts right of the centre and ends below it on
// screen.
void UIBezierPath::addArcWithCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                                    bool clockwise) {
    // On screen (y down) clockwise means increasing angles: CGPathAddArc's counter-clockwise.
    CGPathAddArc(path_, nullptr, center.x, center.y, radius, startAngle, endAngle, !clockwise);
}

void UIBezierPath::closePath() { CGPathCloseSubpath(path_); }
void UIBezierPath::removeAllPoints() { path_->clear(); }

void UIBezierPath::appendPath(const UIBezierPathRef& other) {
    if (other) path_->append(*other->path_);
}

void UIBezierPath::applyTransform(const CGAffineTransform& t) { path_->transform(t); }

// Each field is carried over by hand, so a field added to the class must be added here too. The
// path itself is duplicated, so editing the copy leaves this object alone.
UIBezierPathRef UIBezierPath::copy() const {
    auto p = std::make_shared<UIBezierPath>();
    p->path_ = CGPathCreateMutableCopy(path_);
    p->style_ = style_;
    p->flatness_ = flatness_;
    p->evenOdd_ = evenOdd_;
    return p;
}

CGPathRef UIBezierPath::CGPath() const { return CGPathCreateCopy(path_); }

// Replaces the geometry only; line style, flatness and fill rule stay as they were.
void UIBezierPath::setCGPath(const CGPathRef& path) { path_ = CGPathCreateMutableCopy(path); }

bool UIBezierPath::isEmpty() const { return path_->empty(); }
CGPoint UIBezierPath::currentPoint() const { return path_->currentPoint(); }

CGRect UIBezierPath::bounds() const {
    CGRect b = CGPathGetBoundingBox(path_);
    return CGRectIsNull(b) ? CGRectNull : b;
}

bool UIBezierPath::containsPoint(CGPoint p) const { return CGPathContainsPoint(path_, nullptr, p, evenOdd_); }

void UIBezierPath::setLineDash(const CGFloat* pattern, std::size_t count, CGFloat phase) {
    // No pattern means a solid line, and the phase passed in is then dropped in favour of 0.
    if (!pattern || count == 0) {
        style_.dash.clear();
        style_.dashPhase = 0;
        return;
    }
    style_.dash.assign(pattern, pattern + count);
    style_.dashPhase = phase;
}

// Each output is optional. The value that count points to on entry is not read, so pattern needs
// room for the whole dash; a caller can pass a null pattern first to learn the size.
void UIBezierPath::getLineDash(CGFloat* pattern, std::size_t* count, CGFloat* phase) const {
    if (pattern) std::copy(style_.dash.begin(), style_.dash.end(), pattern);
    if (count) *count = style_.dash.size();
    if (phase) *phase = style_.dashPhase;
}

// mode and alpha count only when ownBlend is true; otherwise the context's current blend mode and
// alpha apply, which is why fill and stroke can pass placeholders.
void UIBezierPath::paint(bool stroke, bool ownBlend, CGBlendMode mode, CGFloat alpha) const {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGContextSaveGState(c);
    if (ownBlend) {
        CGContextSetBlendMode(c, mode);
        CGContextSetAlpha(c, alpha);
    }
    if (stroke) platform::setStrokeStyle(c, style_);
    // Discards any path already under construction in the context, which would otherwise be
    // painted along with this one.
    CGContextBeginPath(c);
    CGContextAddPath(c, path_);
    // The fill rule matters only for fills, so stroke is tested first.
    CGContextDrawPath(c, stroke ? kCGPathStroke : evenOdd_ ? kCGPathEOFill : kCGPathFill);
    CGContextRestoreGState(c);
}

void UIBezierPath::fill() const { paint(false, false, kCGBlendModeNormal, 1); }
void UIBezierPath::stroke() const { paint(true, false, kCGBlendModeNormal, 1); }
void UIBezierPath::fillWithBlendMode(CGBlendMode mode, CGFloat alpha) const { paint(false, true, mode, alpha); }
void UIBezierPath::strokeWithBlendMode(CGBlendMode mode, CGFloat alpha) const { paint(true, true, mode, alpha); }

// The clip stays in force afterwards; a caller who wants to undo it has to save the graphics state
// before and restore it later.
void UIBezierPath::addClip() const {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGContextBeginPath(c);
    CGContextAddPath(c, path_);
    if (evenOdd_) {
        CGContextEOClip(c);
    } else {
        CGContextClip(c);
    }
}
