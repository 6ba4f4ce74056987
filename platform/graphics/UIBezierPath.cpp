#include "platform/graphics/UIBezierPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/UIGraphics.h"

UIBezierPath::UIBezierPath() : path_(CGPathCreateMutable()) {}

UIBezierPathRef UIBezierPath::bezierPath() {
    return std::make_shared<UIBezierPath>();
}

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
    CGFloat radius = std::clamp(std::isnan(cornerRadius) ? 0.0 : cornerRadius, 0.0,
                                std::min(r.size.width, r.size.height) / 2);
    return bezierPathWithRoundedRect(rect, UIRectCornerAllCorners, {radius, radius});
}

UIBezierPathRef UIBezierPath::bezierPathWithRoundedRect(const CGRect& rect, unsigned corners, CGSize cornerRadii) {
    auto p = bezierPath();
    if (CGRectIsNull(rect)) return p;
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
void UIBezierPath::addQuadCurveToPoint(CGPoint end, CGPoint cp) {
    CGPathAddQuadCurveToPoint(path_, nullptr, cp.x, cp.y, end.x, end.y);
}
void UIBezierPath::addCurveToPoint(CGPoint end, CGPoint cp1, CGPoint cp2) {
    CGPathAddCurveToPoint(path_, nullptr, cp1.x, cp1.y, cp2.x, cp2.y, end.x, end.y);
}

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

void UIBezierPath::applyTransform(const CGAffineTransform& t) {
    path_->transform(t);
}

UIBezierPathRef UIBezierPath::copy() const {
    auto p = std::make_shared<UIBezierPath>();
    p->path_ = CGPathCreateMutableCopy(path_);
    p->lineWidth_ = lineWidth_;
    p->cap_ = cap_;
    p->join_ = join_;
    p->miterLimit_ = miterLimit_;
    p->flatness_ = flatness_;
    p->evenOdd_ = evenOdd_;
    p->dash_ = dash_;
    p->dashPhase_ = dashPhase_;
    return p;
}

CGPathRef UIBezierPath::CGPath() const { return CGPathCreateCopy(path_); }

void UIBezierPath::setCGPath(const CGPathRef& path) {
    path_ = CGPathCreateMutableCopy(path);
}

bool UIBezierPath::isEmpty() const { return path_->empty(); }
CGPoint UIBezierPath::currentPoint() const { return path_->currentPoint(); }

CGRect UIBezierPath::bounds() const {
    CGRect b = CGPathGetBoundingBox(path_);
    return CGRectIsNull(b) ? CGRectNull : b;
}

bool UIBezierPath::containsPoint(CGPoint p) const {
    return CGPathContainsPoint(path_, nullptr, p, evenOdd_);
}

void UIBezierPath::setLineDash(const CGFloat* pattern, std::size_t count, CGFloat phase) {
    if (!pattern || count == 0) {
        dash_.clear();
        dashPhase_ = 0;
        return;
    }
    dash_.assign(pattern, pattern + count);
    dashPhase_ = phase;
}

void UIBezierPath::getLineDash(CGFloat* pattern, std::size_t* count, CGFloat* phase) const {
    if (pattern) std::copy(dash_.begin(), dash_.end(), pattern);
    if (count) *count = dash_.size();
    if (phase) *phase = dashPhase_;
}

void UIBezierPath::applyStrokeSettings(const CGContextRef& c) const {
    CGContextSetLineWidth(c, lineWidth_);
    CGContextSetLineCap(c, cap_);
    CGContextSetLineJoin(c, join_);
    CGContextSetMiterLimit(c, miterLimit_);
    CGContextSetLineDash(c, dashPhase_, dash_.empty() ? nullptr : dash_.data(), dash_.size());
}

void UIBezierPath::fillWithBlendMode(CGBlendMode mode, CGFloat alpha) const {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGContextSaveGState(c);
    CGContextSetBlendMode(c, mode);
    CGContextSetAlpha(c, alpha);
    CGContextBeginPath(c);
    CGContextAddPath(c, path_);
    CGContextDrawPath(c, evenOdd_ ? kCGPathEOFill : kCGPathFill);
    CGContextRestoreGState(c);
}

void UIBezierPath::strokeWithBlendMode(CGBlendMode mode, CGFloat alpha) const {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGContextSaveGState(c);
    CGContextSetBlendMode(c, mode);
    CGContextSetAlpha(c, alpha);
    applyStrokeSettings(c);
    CGContextBeginPath(c);
    CGContextAddPath(c, path_);
    CGContextStrokePath(c);
    CGContextRestoreGState(c);
}

void UIBezierPath::fill() const {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGContextSaveGState(c);
    CGContextBeginPath(c);
    CGContextAddPath(c, path_);
    CGContextDrawPath(c, evenOdd_ ? kCGPathEOFill : kCGPathFill);
    CGContextRestoreGState(c);
}

void UIBezierPath::stroke() const {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGContextSaveGState(c);
    applyStrokeSettings(c);
    CGContextBeginPath(c);
    CGContextAddPath(c, path_);
    CGContextStrokePath(c);
    CGContextRestoreGState(c);
}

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
