#pragma once
// Paths: subpaths of lines, quadratic and cubic curves. Arcs and ellipses are stored as cubic
// curves (at most a quarter turn each). An optional transform (`m`, may be null) maps every
// point that an operation adds.
//
// Arc direction: `clockwise` of CGPathAddArc is meant in a y-up space, so clockwise = true
// decreases the angle; in the view layer's y-down space that looks counter-clockwise
// (UIBezierPath's own flag is the opposite, see UIBezierPath.h).
//
// A line or curve without a current point is ignored; a line after a closed subpath starts a
// new subpath at the closed one's start.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGGeometry.h"

enum CGPathElementType {
    kCGPathElementMoveToPoint = 0,
    kCGPathElementAddLineToPoint = 1,
    kCGPathElementAddQuadCurveToPoint = 2,
    kCGPathElementAddCurveToPoint = 3,
    kCGPathElementCloseSubpath = 4,
};

struct CGPathElement {
    CGPathElementType type;
    const CGPoint* points;  // 1 (move, line), 2 (quad), 3 (cubic) or 0 (close) points
};

enum CGLineCap { kCGLineCapButt = 0, kCGLineCapRound = 1, kCGLineCapSquare = 2 };
enum CGLineJoin { kCGLineJoinMiter = 0, kCGLineJoinRound = 1, kCGLineJoinBevel = 2 };

class CGPath : public NSObject {
public:
    struct Element {
        CGPathElementType type = kCGPathElementMoveToPoint;
        std::array<CGPoint, 3> points{};
        friend bool operator==(const Element&, const Element&) = default;
    };

    const std::vector<Element>& elements() const { return elements_; }
    bool empty() const { return elements_.empty(); }
    bool hasCurrentPoint() const { return hasCurrent_; }
    CGPoint currentPoint() const { return hasCurrent_ ? current_ : CGPointZero; }

    void moveTo(CGPoint p);
    void lineTo(CGPoint p);
    void quadTo(CGPoint c, CGPoint p);
    void curveTo(CGPoint c1, CGPoint c2, CGPoint p);
    void close();
    void append(const CGPath& other, const CGAffineTransform* m = nullptr);
    void transform(const CGAffineTransform& m);
    void clear();

    bool isEqual(const NSObject* other) const override;

private:
    // A line or curve right after a close starts its subpath again at the closed one's start.
    void reopenIfClosed();

    std::vector<Element> elements_;
    CGPoint current_{};
    CGPoint subpathStart_{};
    bool hasCurrent_ = false;
    bool closed_ = false;
};

using CGPathRef = std::shared_ptr<const CGPath>;
using CGMutablePathRef = std::shared_ptr<CGPath>;

CGMutablePathRef CGPathCreateMutable();
CGMutablePathRef CGPathCreateMutableCopy(const CGPathRef& path);
CGPathRef CGPathCreateCopy(const CGPathRef& path);
CGPathRef CGPathCreateCopyByTransformingPath(const CGPathRef& path, const CGAffineTransform* m);
CGPathRef CGPathCreateWithRect(const CGRect& rect, const CGAffineTransform* m);
CGPathRef CGPathCreateWithEllipseInRect(const CGRect& rect, const CGAffineTransform* m);
CGPathRef CGPathCreateWithRoundedRect(const CGRect& rect, CGFloat cornerWidth, CGFloat cornerHeight,
                                      const CGAffineTransform* m);

void CGPathMoveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddLineToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddQuadCurveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat cpx, CGFloat cpy,
                               CGFloat x, CGFloat y);
void CGPathAddCurveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y,
                           CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y);
void CGPathCloseSubpath(const CGMutablePathRef& path);
// A closed subpath: (minX, minY), (maxX, minY), (maxX, maxY), (minX, maxY).
void CGPathAddRect(const CGMutablePathRef& path, const CGAffineTransform* m, const CGRect& rect);
void CGPathAddRects(const CGMutablePathRef& path, const CGAffineTransform* m, const CGRect* rects, std::size_t count);
void CGPathAddLines(const CGMutablePathRef& path, const CGAffineTransform* m, const CGPoint* points, std::size_t count);
// A closed subpath starting at (maxX, midY), angles increasing.
void CGPathAddEllipseInRect(const CGMutablePathRef& path, const CGAffineTransform* m, const CGRect& rect);
// A line from the current point (if any) to the arc's start, then the arc. A sweep of a full
// turn or more draws the full circle.
void CGPathAddArc(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
                  CGFloat startAngle, CGFloat endAngle, bool clockwise);
void CGPathAddRelativeArc(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y,
                          CGFloat radius, CGFloat startAngle, CGFloat delta);
// The arc of the radius tangent to the lines current point -> (x1, y1) -> (x2, y2).
void CGPathAddArcToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x1, CGFloat y1, CGFloat x2,
                         CGFloat y2, CGFloat radius);
// Corner radii are clamped to half the rectangle's width and height.
void CGPathAddRoundedRect(const CGMutablePathRef& path, const CGAffineTransform* m, const CGRect& rect,
                          CGFloat cornerWidth, CGFloat cornerHeight);
void CGPathAddPath(const CGMutablePathRef& path, const CGAffineTransform* m, const CGPathRef& other);

bool CGPathIsEmpty(const CGPathRef& path);
CGPoint CGPathGetCurrentPoint(const CGPathRef& path);
// Box of all points including curve control points; CGRectNull for an empty path.
CGRect CGPathGetBoundingBox(const CGPathRef& path);
// Box of the curves themselves (control points excluded).
CGRect CGPathGetPathBoundingBox(const CGPathRef& path);
// Inside the area a fill with the given rule would paint (point mapped through m first).
bool CGPathContainsPoint(const CGPathRef& path, const CGAffineTransform* m, CGPoint point, bool eoFill);
// True (and the rectangle) when the path is exactly one rectangle as CGPathAddRect makes it.
bool CGPathIsRect(const CGPathRef& path, CGRect* rect);
bool CGPathEqualToPath(const CGPathRef& a, const CGPathRef& b);
using CGPathApplierFunction = void (*)(void* info, const CGPathElement* element);
void CGPathApply(const CGPathRef& path, void* info, CGPathApplierFunction function);
void CGPathApply(const CGPathRef& path, const std::function<void(const CGPathElement&)>& function);

// The outline of the path stroked with these parameters, as a path to fill. The outline is
// the union of overlapping pieces (segments, joins, caps), all wound the same way, so it
// must be filled with the non-zero rule; even-odd would cut the overlaps out.
CGPathRef CGPathCreateCopyByStrokingPath(const CGPathRef& path, const CGAffineTransform* m, CGFloat lineWidth,
                                         CGLineCap cap, CGLineJoin join, CGFloat miterLimit);
// The "on" pieces of the dash pattern as open subpaths (the pattern restarts at phase for
// every subpath).
CGPathRef CGPathCreateCopyByDashingPath(const CGPathRef& path, const CGAffineTransform* m, CGFloat phase,
                                        const CGFloat* lengths, std::size_t count);

namespace platform {

struct StrokeStyle {
    CGFloat lineWidth = 1;
    CGLineCap cap = kCGLineCapButt;
    CGLineJoin join = kCGLineJoinMiter;
    CGFloat miterLimit = 10;
    std::vector<CGFloat> dash;  // empty: solid
    CGFloat dashPhase = 0;
};

// The stroke outline of a path (dashes applied first), as CGPathCreateCopyByStrokingPath.
CGMutablePathRef strokedOutline(const CGPath& path, const StrokeStyle& style);

// Elliptic arc of radii (rx, ry) about (cx, cy) from startAngle, sweeping `sweep` radians
// (positive: increasing angle), as cubic curves appended after a line or move to its start.
void appendArc(CGPath& path, const CGAffineTransform* m, CGFloat cx, CGFloat cy, CGFloat rx, CGFloat ry,
               CGFloat startAngle, CGFloat sweep);

// A rounded rectangle with its own radius per corner, named by minimum/maximum x and y:
// radii[0] (minX, minY), [1] (maxX, minY), [2] (maxX, maxY), [3] (minX, maxY).
void appendRoundedRect(CGPath& path, const CGAffineTransform* m, const CGRect& rect, const CGSize radii[4]);

}  // namespace platform
