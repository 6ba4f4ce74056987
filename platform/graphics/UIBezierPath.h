#pragma once
// Paths of the view layer: a CGPath plus the stroke settings used by fill/stroke.
//
// Coordinates are the view layer's (y down). `clockwise` of the arc operations is meant as
// seen on screen, so clockwise = true increases the angle (the opposite flag of CGPathAddArc).

#include <memory>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGPath.h"
#include "platform/graphics/UIGeometry.h"

class UIBezierPath;
using UIBezierPathRef = std::shared_ptr<UIBezierPath>;

class UIBezierPath : public NSObject {
public:
    UIBezierPath();

    static UIBezierPathRef bezierPath();
    static UIBezierPathRef bezierPathWithRect(const CGRect& rect);
    static UIBezierPathRef bezierPathWithOvalInRect(const CGRect& rect);
    // Circular corners, the radius clamped to half the shorter side.
    static UIBezierPathRef bezierPathWithRoundedRect(const CGRect& rect, CGFloat cornerRadius);
    // Only the given corners rounded, with radii clamped to half the width and height.
    static UIBezierPathRef bezierPathWithRoundedRect(const CGRect& rect, unsigned byRoundingCorners,
                                                     CGSize cornerRadii);
    static UIBezierPathRef bezierPathWithArcCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                                                   bool clockwise);
    static UIBezierPathRef bezierPathWithCGPath(const CGPathRef& path);

    void moveToPoint(CGPoint p);
    void addLineToPoint(CGPoint p);
    void addQuadCurveToPoint(CGPoint end, CGPoint controlPoint);
    void addCurveToPoint(CGPoint end, CGPoint controlPoint1, CGPoint controlPoint2);
    void addArcWithCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    void closePath();
    void removeAllPoints();
    void appendPath(const UIBezierPathRef& other);
    void applyTransform(const CGAffineTransform& t);
    UIBezierPathRef copy() const;

    // A copy of the path.
    CGPathRef CGPath() const;
    void setCGPath(const CGPathRef& path);
    bool isEmpty() const;
    CGPoint currentPoint() const;
    // Includes curve control points.
    CGRect bounds() const;
    // Uses the path's fill rule.
    bool containsPoint(CGPoint p) const;

    CGFloat lineWidth() const { return style_.lineWidth; }
    void setLineWidth(CGFloat w) { style_.lineWidth = w; }
    CGLineCap lineCapStyle() const { return style_.cap; }
    void setLineCapStyle(CGLineCap cap) { style_.cap = cap; }
    CGLineJoin lineJoinStyle() const { return style_.join; }
    void setLineJoinStyle(CGLineJoin join) { style_.join = join; }
    CGFloat miterLimit() const { return style_.miterLimit; }
    void setMiterLimit(CGFloat limit) { style_.miterLimit = limit; }
    CGFloat flatness() const { return flatness_; }
    void setFlatness(CGFloat f) { flatness_ = f; }
    bool usesEvenOddFillRule() const { return evenOdd_; }
    void setUsesEvenOddFillRule(bool eo) { evenOdd_ = eo; }
    void setLineDash(const CGFloat* pattern, std::size_t count, CGFloat phase);
    void getLineDash(CGFloat* pattern, std::size_t* count, CGFloat* phase) const;

    // Drawing into the current context with the path's own settings; the context's state is
    // left as it was.
    void fill() const;
    void stroke() const;
    void fillWithBlendMode(CGBlendMode mode, CGFloat alpha) const;
    void strokeWithBlendMode(CGBlendMode mode, CGFloat alpha) const;
    // Intersects the current context's clip with the path.
    void addClip() const;

private:
    // Fills or strokes into the current context, in the given mode and alpha when asked.
    void paint(bool stroke, bool ownBlend, CGBlendMode mode, CGFloat alpha) const;

    CGMutablePathRef path_;
    platform::StrokeStyle style_;
    CGFloat flatness_ = 0.6;
    bool evenOdd_ = false;
};
