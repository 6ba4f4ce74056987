/*
 * Builds vector paths as a list of move, line, curve and close elements, answers geometric
 * questions about them, and turns strokes into outlines that can be filled. CGPath holds the
 * elements together with a current point, a subpath start and a closed flag; the C-style functions
 * check their input, map points through an optional matrix and hand them to it. Arcs and rounded
 * corners become cubic curves in appendArc. Stroking is a chain: flatten turns curves into
 * polylines through cairo, dashed cuts those into pieces, and Outliner writes a closed shape for
 * the segments, joins and caps into a new path.
 */
#include "platform/graphics/CGPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/CairoSupport.h"

namespace {

constexpr CGFloat kPi = std::numbers::pi;

// A null matrix stands for the identity, so callers can pass their optional m straight through.
CGPoint apply(const CGAffineTransform* m, CGPoint p) { return m ? CGPointApplyAffineTransform(p, *m) : p; }

}  // namespace

// ---- CGPath ------------------------------------------------------------------------------

void CGPath::moveTo(CGPoint p) {
    // Consecutive moves collapse into the last one.
    if (!elements_.empty() && elements_.back().type == kCGPathElementMoveToPoint) {
        elements_.back().points[0] = p;
    } else {
        elements_.push_back({kCGPathElementMoveToPoint, {p}});
    }
    // The subpath start is kept apart from the current point because close() returns to it and
    // reopenIfClosed() starts again from it.
    current_ = subpathStart_ = p;
    hasCurrent_ = true;
    closed_ = false;
}

// Gives a segment that follows a close its own move, so each subpath in the list begins with one.
// For example move (0,0), line (1,0), close, line (0,1) is stored with an extra move to (0,0)
// before the last line. Code that walks the elements relies on this.
void CGPath::reopenIfClosed() {
    if (closed_) moveTo(subpathStart_);
}

void CGPath::lineTo(CGPoint p) {
    // Without a current point there is nowhere to draw from, so the segment is dropped; quadTo and
    // curveTo follow the same rule.
    if (!hasCurrent_) return;
    reopenIfClosed();
    elements_.push_back({kCGPathElementAddLineToPoint, {p}});
    current_ = p;
}

void CGPath::quadTo(CGPoint c, CGPoint p) {
    if (!hasCurrent_) return;
    reopenIfClosed();
    elements_.push_back({kCGPathElementAddQuadCurveToPoint, {c, p}});
    current_ = p;
}

void CGPath::curveTo(CGPoint c1, CGPoint c2, CGPoint p) {
    if (!hasCurrent_) return;
    reopenIfClosed();
    elements_.push_back({kCGPathElementAddCurveToPoint, {c1, c2, p}});
    current_ = p;
}

void CGPath::close() {
    // A second close in a row adds nothing, and neither does a close before the first move.
    if (!hasCurrent_ || closed_) return;
    elements_.push_back({kCGPathElementCloseSubpath, {}});
    current_ = subpathStart_;
    closed_ = true;
}

// Replays the other path through the building methods instead of copying its elements, which keeps
// the current point, subpath start and closed flag right. It also means a pending move here is
// replaced by the other path's first move: move (1,1) followed by a path starting at (5,5) leaves
// only the move to (5,5).
void CGPath::append(const CGPath& other, const CGAffineTransform* m) {
    for (const auto& e : other.elements_) {
        const auto& p = e.points;
        switch (e.type) {
            case kCGPathElementMoveToPoint:
                moveTo(apply(m, p[0]));
                break;
            case kCGPathElementAddLineToPoint:
                lineTo(apply(m, p[0]));
                break;
            case kCGPathElementAddQuadCurveToPoint:
                quadTo(apply(m, p[0]), apply(m, p[1]));
                break;
            case kCGPathElementAddCurveToPoint:
                curveTo(apply(m, p[0]), apply(m, p[1]), apply(m, p[2]));
                break;
            case kCGPathElementCloseSubpath:
                close();
                break;
        }
    }
}

void CGPath::transform(const CGAffineTransform& m) {
    for (auto& e : elements_) {
        for (auto& p : e.points) p = CGPointApplyAffineTransform(p, m);
    }
    // The cached points must move with the elements, or the next segment or close would continue
    // from the old coordinates.
    current_ = CGPointApplyAffineTransform(current_, m);
    subpathStart_ = CGPointApplyAffineTransform(subpathStart_, m);
}

void CGPath::clear() {
    elements_.clear();
    hasCurrent_ = closed_ = false;
    current_ = subpathStart_ = {};
}

// Compares the element lists and not the drawn shapes, so two paths that look alike but are split
// into a different number of elements are unequal. An object of another class, or null, fails the
// cast and gives false.
bool CGPath::isEqual(const NSObject* other) const {
    auto* o = dynamic_cast<const CGPath*>(other);
    return o && o->elements_ == elements_;
}

// ---- Arcs and shapes ---------------------------------------------------------------------

namespace platform {

// Appends an elliptical arc as cubic curves. If the path has a current point, a line first joins
// it to the start of the arc, otherwise the arc opens a new subpath; callers that want no joining
// line must move to the start beforehand. A negative sweep runs towards smaller angles, and a zero
// sweep leaves just the starting point.
void appendArc(CGPath& path, const CGAffineTransform* m, CGFloat cx, CGFloat cy, CGFloat rx, CGFloat ry,
               CGFloat startAngle, CGFloat sweep) {
    if (!cairo::finite(cx, cy, rx, ry, startAngle, sweep)) return;
    CGPoint start = apply(m, {cx + rx * std::cos(startAngle), cy + ry * std::sin(startAngle)});
    if (path.hasCurrentPoint()) {
        if (path.currentPoint() != start) path.lineTo(start);
    } else {
        path.moveTo(start);
    }
    if (sweep == 0) return;
    // Uses one curve per started quarter turn, since a single cubic follows a circle closely only
    // over a small angle. The 1e-9 absorbs rounding, so that a full turn gives 4 pieces and not 5,
    // while a sweep of 0.6π gives 2.
    int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    CGFloat theta = sweep / n;
    // Distance of the control points along the tangent, as a fraction of the radius; for a quarter
    // turn it is about 0.5523. It takes the sign of theta, so the same formulas below serve both
    // directions.
    CGFloat k = 4.0 / 3.0 * std::tan(theta / 4);
    CGFloat a = startAngle;
    for (int i = 0; i < n; ++i) {
        // The last piece ends at the exact final angle, so rounding from repeated additions of
        // theta does not build up in the end point.
        CGFloat b = (i == n - 1) ? startAngle + sweep : a + theta;
        CGFloat ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        CGPoint c1{cx + rx * (ca - k * sa), cy + ry * (sa + k * ca)};
        CGPoint c2{cx + rx * (cb + k * sb), cy + ry * (sb - k * cb)};
        CGPoint end{cx + rx * cb, cy + ry * sb};
        path.curveTo(apply(m, c1), apply(m, c2), apply(m, end));
        a = b;
    }
}

// The radii are indexed from the corner at the minimum x and y, then maximum x with minimum y,
// then both maximum, then minimum x with maximum y. The outline is traced in that order, with the
// arc of corner 0 drawn last, just before the close.
void appendRoundedRect(CGPath& path, const CGAffineTransform* m, const CGRect& rect, const CGSize radii[4]) {
    if (CGRectIsNull(rect)) return;
    CGRect r = CGRectStandardize(rect);
    CGFloat x0 = r.origin.x, y0 = r.origin.y, x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    CGSize c[4];
    for (int i = 0; i < 4; ++i) {
        // NaN has to be replaced first because std::clamp would hand it back unchanged. Limiting
        // each radius to half the side keeps neighbouring corners from overlapping: on a side of
        // 10, a radius of 8 becomes 5.
        c[i].width = std::clamp(std::isnan(radii[i].width) ? 0.0 : radii[i].width, 0.0, r.size.width / 2);
        c[i].height = std::clamp(std::isnan(radii[i].height) ? 0.0 : radii[i].height, 0.0, r.size.height / 2);
    }
    path.moveTo(apply(m, {x0 + c[0].width, y0}));
    path.lineTo(apply(m, {x1 - c[1].width, y0}));
    // A corner needs both radii to be positive to be rounded; with either at zero it is drawn as a
    // sharp corner by a plain line to it.
    if (c[1].width > 0 && c[1].height > 0) {
        appendArc(path, m, x1 - c[1].width, y0 + c[1].height, c[1].width, c[1].height, -kPi / 2, kPi / 2);
    } else {
        path.lineTo(apply(m, {x1, y0}));
    }
    path.lineTo(apply(m, {x1, y1 - c[2].height}));
    if (c[2].width > 0 && c[2].height > 0) {
        appendArc(path, m, x1 - c[2].width, y1 - c[2].height, c[2].width, c[2].height, 0, kPi / 2);
    } else {
        path.lineTo(apply(m, {x1, y1}));
    }
    path.lineTo(apply(m, {x0 + c[3].width, y1}));
    if (c[3].width > 0 && c[3].height > 0) {
        appendArc(path, m, x0 + c[3].width, y1 - c[3].height, c[3].width, c[3].height, kPi / 2, kPi / 2);
    } else {
        path.lineTo(apply(m, {x0, y1}));
    }
    path.lineTo(apply(m, {x0, y0 + c[0].height}));
    if (c[0].width > 0 && c[0].height > 0) {
        appendArc(path, m, x0 + c[0].width, y0 + c[0].height, c[0].width, c[0].height, kPi, kPi / 2);
    } else {
        path.lineTo(apply(m, {x0, y0}));
    }
    path.close();
}

}  // namespace platform

// ---- CG path functions -------------------------------------------------------------------

CGMutablePathRef CGPathCreateMutable() { return std::make_shared<CGPath>(); }

// A null source yields a new empty path that can be drawn into, whereas CGPathCreateCopy passes
// null on.
CGMutablePathRef CGPathCreateMutableCopy(const CGPathRef& path) {
    auto out = CGPathCreateMutable();
    if (path) out->append(*path);
    return out;
}

CGPathRef CGPathCreateCopy(const CGPathRef& path) {
    if (!path) return nullptr;
    return CGPathCreateMutableCopy(path);
}

// Transforms while appending to a fresh path, so the source stays as it was.
CGPathRef CGPathCreateCopyByTransformingPath(const CGPathRef& path, const CGAffineTransform* m) {
    if (!path) return nullptr;
    auto out = CGPathCreateMutable();
    out->append(*path, m);
    return out;
}

CGPathRef CGPathCreateWithRect(const CGRect& rect, const CGAffineTransform* m) {
    auto out = CGPathCreateMutable();
    CGPathAddRect(out, m, rect);
    return out;
}

CGPathRef CGPathCreateWithEllipseInRect(const CGRect& rect, const CGAffineTransform* m) {
    auto out = CGPathCreateMutable();
    CGPathAddEllipseInRect(out, m, rect);
    return out;
}

CGPathRef CGPathCreateWithRoundedRect(const CGRect& rect, CGFloat cornerWidth, CGFloat cornerHeight,
                                      const CGAffineTransform* m) {
    auto out = CGPathCreateMutable();
    CGPathAddRoundedRect(out, m, rect, cornerWidth, cornerHeight);
    return out;
}

void CGPathMoveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y) {
    // A point with a NaN or infinite coordinate is ignored, leaving the path as it was. The check
    // comes before the matrix is applied.
    if (path && platform::cairo::finite(x, y)) path->moveTo(apply(m, {x, y}));
}

void CGPathAddLineToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y) {
    if (path && platform::cairo::finite(x, y)) path->lineTo(apply(m, {x, y}));
}

void CGPathAddQuadCurveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat cpx, CGFloat cpy,
                               CGFloat x, CGFloat y) {
    if (path && platform::cairo::finite(cpx, cpy, x, y)) path->quadTo(apply(m, {cpx, cpy}), apply(m, {x, y}));
}

void CGPathAddCurveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y,
                           CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y) {
    if (path && platform::cairo::finite(cp1x, cp1y, cp2x, cp2y, x, y)) {
        path->curveTo(apply(m, {cp1x, cp1y}), apply(m, {cp2x, cp2y}), apply(m, {x, y}));
    }
}

void CGPathCloseSubpath(const CGMutablePathRef& path) {
    if (path) path->close();
}

// A negative width or height is normalised first, so the corners are visited in the same order
// either way: origin (10,10) with size (-4,6) is drawn from (6,10) to (10,16). The result is one
// move, three lines and a close, a form that CGPathIsRect recognises.
void CGPathAddRect(const CGMutablePathRef& path, const CGAffineTransform* m, const CGRect& rect) {
    if (!path || CGRectIsNull(rect)) return;
    const CGRect& r = rect;
    if (!platform::cairo::finite(r.origin.x, r.origin.y, r.size.width, r.size.height)) return;
    CGRect s = CGRectStandardize(r);
    CGFloat x0 = s.origin.x, y0 = s.origin.y, x1 = x0 + s.size.width, y1 = y0 + s.size.height;
    path->moveTo(apply(m, {x0, y0}));
    path->lineTo(apply(m, {x1, y0}));
    path->lineTo(apply(m, {x1, y1}));
    path->lineTo(apply(m, {x0, y1}));
    path->close();
}

void CGPathAddRects(const CGMutablePathRef& path, const CGAffineTransform* m, const CGRect* rects, std::size_t count) {
    if (!rects) return;
    for (std::size_t i = 0; i < count; ++i) CGPathAddRect(path, m, rects[i]);
}

void CGPathAddLines(const CGMutablePathRef& path, const CGAffineTransform* m, const CGPoint* points,
                    std::size_t count) {
    if (!path || !points || count == 0) return;
    CGPathMoveToPoint(path, m, points[0].x, points[0].y);
    for (std::size_t i = 1; i < count; ++i) CGPathAddLineToPoint(path, m, points[i].x, points[i].y);
}

void CGPathAddEllipseInRect(const CGMutablePathRef& path, const CGAffineTransform* m, const CGRect& rect) {
    if (!path || CGRectIsNull(rect)) return;
    CGRect r = CGRectStandardize(rect);
    if (!platform::cairo::finite(r.origin.x, r.origin.y, r.size.width, r.size.height)) return;
    CGFloat cx = CGRectGetMidX(r), cy = CGRectGetMidY(r);
    CGFloat rx = r.size.width / 2, ry = r.size.height / 2;
    // Starts a new subpath exactly where the arc begins, at angle 0. Without this move appendArc
    // would draw a line from whatever point was current.
    path->moveTo(apply(m, {cx + rx, cy}));
    platform::appendArc(*path, m, cx, cy, rx, ry, 0, 2 * kPi);
    path->close();
}

void CGPathAddArc(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
                  CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    if (!path || !platform::cairo::finite(x, y, radius, startAngle, endAngle) || radius < 0) return;
    // Measures the angle to travel in the requested direction as a positive number; the sign for
    // the direction is put back in the call to appendArc.
    CGFloat d = clockwise ? startAngle - endAngle : endAngle - startAngle;
    // Brings a negative distance into the range above 0 and up to one full turn. Going from 3π/2
    // to 0 with clockwise false gives -3π/2, which becomes π/2. Distances over a full turn are cut
    // to one circle.
    if (d < 0) d = std::fmod(d, 2 * kPi) + 2 * kPi;
    if (d > 2 * kPi) d = 2 * kPi;
    platform::appendArc(*path, m, x, y, radius, radius, startAngle, clockwise ? -d : d);
}

// Unlike CGPathAddArc, the signed delta is used as given: it is neither wrapped nor limited to one
// turn.
void CGPathAddRelativeArc(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y,
                          CGFloat radius, CGFloat startAngle, CGFloat delta) {
    if (!path || !platform::cairo::finite(x, y, radius, startAngle, delta) || radius < 0) return;
    platform::appendArc(*path, m, x, y, radius, radius, startAngle, delta);
}

// Rounds the corner at (x1, y1) between the line from the current point and the line on to (x2,
// y2). It draws up to the first tangent point and then the arc, ending at the second tangent point
// and not at (x2, y2). With no current point it merely moves to the corner.
void CGPathAddArcToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x1, CGFloat y1, CGFloat x2,
                         CGFloat y2, CGFloat radius) {
    if (!path || !platform::cairo::finite(x1, y1, x2, y2, radius) || radius < 0) return;
    if (!path->hasCurrentPoint()) {
        path->moveTo(apply(m, {x1, y1}));
        return;
    }
    // The arc is computed in the path's own space: map the current point back through m.
    CGPoint p0 = path->currentPoint();
    if (m) p0 = CGPointApplyAffineTransform(p0, CGAffineTransformInvert(*m));
    CGFloat v1x = p0.x - x1, v1y = p0.y - y1, v2x = x2 - x1, v2y = y2 - y1;
    CGFloat l1 = std::hypot(v1x, v1y), l2 = std::hypot(v2x, v2y);
    CGFloat cross = v1x * v2y - v1y * v2x;
    // With no radius, a zero-length side or sides on one line there is no usable tangent circle,
    // so a line to the corner is drawn instead. Scaling the limit by both lengths makes it a test
    // of the angle alone, independent of the size of the drawing.
    if (radius == 0 || l1 == 0 || l2 == 0 || std::fabs(cross) < 1e-12 * l1 * l2) {
        path->lineTo(apply(m, {x1, y1}));
        return;
    }
    v1x /= l1;
    v1y /= l1;
    v2x /= l2;
    v2y /= l2;
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    CGFloat cosA = std::clamp(v1x * v2x + v1y * v2y, -1.0, 1.0);
    CGFloat half = std::acos(cosA) / 2;
    // Distance from the corner to each tangent point. With the current point at (0,0), corner
    // (10,0), target (10,10) and radius 2, half is π/4 and t is 2, so the arc runs from (8,0) to
    // (10,2) around the centre (8,2).
    CGFloat t = radius / std::tan(half);
    CGPoint t1{x1 + v1x * t, y1 + v1y * t};
    CGPoint t2{x1 + v2x * t, y1 + v2y * t};
    CGFloat bx = v1x + v2x, by = v1y + v2y, bl = std::hypot(bx, by);
    // The centre lies on the bisector of the two sides, this far from the corner.
    CGFloat dist = radius / std::sin(half);
    CGPoint c{x1 + bx / bl * dist, y1 + by / bl * dist};
    CGFloat a1 = std::atan2(t1.y - c.y, t1.x - c.x);
    CGFloat a2 = std::atan2(t2.y - c.y, t2.x - c.x);
    // Both angles come from atan2, so their difference can go the long way round. It is wrapped to
    // at most half a turn: from 3π/4 to -3π/4 the difference of -3π/2 becomes π/2.
    CGFloat sweep = a2 - a1;
    while (sweep > kPi) sweep -= 2 * kPi;
    while (sweep < -kPi) sweep += 2 * kPi;
    path->lineTo(apply(m, t1));
    platform::appendArc(*path, m, c.x, c.y, radius, radius, a1, sweep);
}

void CGPathAddRoundedRect(const CGMutablePathRef& path, const CGAffineTransform* m, const CGRect& rect,
                          CGFloat cornerWidth, CGFloat cornerHeight) {
    if (!path) return;
    CGSize r{cornerWidth, cornerHeight};
    CGSize radii[4] = {r, r, r, r};
    platform::appendRoundedRect(*path, m, rect, radii);
}

void CGPathAddPath(const CGMutablePathRef& path, const CGAffineTransform* m, const CGPathRef& other) {
    if (path && other) path->append(*other, m);
}

bool CGPathIsEmpty(const CGPathRef& path) { return !path || path->empty(); }

CGPoint CGPathGetCurrentPoint(const CGPathRef& path) { return path ? path->currentPoint() : CGPointZero; }

namespace {

// Running bounds that start inside out, so the first point added sets all four sides. If nothing
// was added, x0 is still greater than x1 and rect() reports the null rectangle; a single point
// gives a rectangle of zero size.
struct Box {
    CGFloat x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(CGPoint p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    CGRect rect() const { return x0 > x1 ? CGRectNull : CGRectMake(x0, y0, x1 - x0, y1 - y0); }
};

CGFloat cubicAt(CGFloat p0, CGFloat p1, CGFloat p2, CGFloat p3, CGFloat t) {
    CGFloat u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// Parameters in (0, 1) where one coordinate of a cubic has a turning point.
void cubicExtrema(CGFloat p0, CGFloat p1, CGFloat p2, CGFloat p3, std::vector<CGFloat>& ts) {
    CGFloat a = p1 - p0, b = p2 - p1, c = p3 - p2;
    // Coefficients of the derivative divided by 3, as a quadratic in t. For the values 0, 1, 1, 0
    // they are 0, -2 and 1, so the linear branch gives t = 0.5, where the curve reaches 0.75.
    CGFloat qa = a - 2 * b + c, qb = 2 * (b - a), qc = a;
    auto take = [&](CGFloat t) {
        if (t > 0 && t < 1) ts.push_back(t);
    };
    // A vanishing square term would mean dividing by almost zero below, so the derivative is
    // solved as a straight line; if that is flat too, there is no turning point to report.
    if (std::fabs(qa) < 1e-12) {
        if (std::fabs(qb) > 1e-12) take(-qc / qb);
        return;
    }
    CGFloat disc = qb * qb - 4 * qa * qc;
    if (disc < 0) return;
    CGFloat s = std::sqrt(disc);
    take((-qb + s) / (2 * qa));
    take((-qb - s) / (2 * qa));
}

}  // namespace

// Includes the control points of curves, so the box can be larger than the drawn shape;
// CGPathGetPathBoundingBox gives the tight one. A close adds no point because the start of its
// subpath was already counted at the move.
CGRect CGPathGetBoundingBox(const CGPathRef& path) {
    if (!path) return CGRectNull;
    Box box;
    for (const auto& e : path->elements()) {
        int n = e.type == kCGPathElementAddCurveToPoint       ? 3
                : e.type == kCGPathElementAddQuadCurveToPoint ? 2
                : e.type == kCGPathElementCloseSubpath        ? 0
                                                              : 1;
        for (int i = 0; i < n; ++i) box.add(e.points[i]);
    }
    return box.rect();
}

// Bounds the curves themselves: besides the end points, it adds the points where x or y turns
// round within a curve, since a curve can bulge past its ends only there.
CGRect CGPathGetPathBoundingBox(const CGPathRef& path) {
    if (!path) return CGRectNull;
    Box box;
    CGPoint last{};
    for (const auto& e : path->elements()) {
        const auto& p = e.points;
        switch (e.type) {
            case kCGPathElementMoveToPoint:
            case kCGPathElementAddLineToPoint:
                box.add(p[0]);
                last = p[0];
                break;
            case kCGPathElementAddQuadCurveToPoint:
            case kCGPathElementAddCurveToPoint: {
                CGPoint c1 = p[0], c2 = p[1], end = p[2];
                if (e.type == kCGPathElementAddQuadCurveToPoint) {
                    end = p[1];
                    // Rewrites the quadratic as the identical cubic, whose control points lie two
                    // thirds of the way from each end to the single control point, so one extrema
                    // routine serves both kinds.
                    c1 = {last.x + 2.0 / 3.0 * (p[0].x - last.x), last.y + 2.0 / 3.0 * (p[0].y - last.y)};
                    c2 = {end.x + 2.0 / 3.0 * (p[0].x - end.x), end.y + 2.0 / 3.0 * (p[0].y - end.y)};
                }
                box.add(last);
                box.add(end);
                std::vector<CGFloat> ts;
                cubicExtrema(last.x, c1.x, c2.x, end.x, ts);
                cubicExtrema(last.y, c1.y, c2.y, end.y, ts);
                for (CGFloat t : ts) {
                    box.add({cubicAt(last.x, c1.x, c2.x, end.x, t), cubicAt(last.y, c1.y, c2.y, end.y, t)});
                }
                last = end;
                break;
            }
            // `last` can stay as it is, because CGPath puts a move in front of a segment that
            // follows a close.
            case kCGPathElementCloseSubpath:
                break;
        }
    }
    return box.rect();
}

bool CGPathContainsPoint(const CGPathRef& path, const CGAffineTransform* m, CGPoint point, bool eoFill) {
    if (!path || path->empty() || !platform::cairo::finite(point.x, point.y)) return false;
    platform::cairo::GeometryContext g;
    cairo_t* cr = g.get();
    // The matrix is applied to a temporary copy of the path, not to the point, so the point is
    // taken to be in the transformed space already.
    if (m) {
        CGPath transformed;
        transformed.append(*path, m);
        platform::cairo::appendPath(cr, transformed);
    } else {
        platform::cairo::appendPath(cr, *path);
    }
    // Under even-odd, an area enclosed twice counts as outside; under the winding rule it counts
    // as inside if both outlines run the same way. Cairo treats open subpaths as closed for this
    // test.
    cairo_set_fill_rule(cr, eoFill ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    return cairo_in_fill(cr, point.x, point.y);
}

// Accepts a single closed subpath of four corners, with or without an explicit line back to the
// start, hence 5 or 6 elements. Coordinates are compared exactly, without tolerance, and `rect` is
// written only when the answer is true.
bool CGPathIsRect(const CGPathRef& path, CGRect* rect) {
    if (!path) return false;
    const auto& e = path->elements();
    std::size_t n = e.size();
    if (n < 5 || n > 6 || e[0].type != kCGPathElementMoveToPoint || e[n - 1].type != kCGPathElementCloseSubpath) {
        return false;
    }
    std::vector<CGPoint> pts{e[0].points[0]};
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (e[i].type != kCGPathElementAddLineToPoint) return false;
        pts.push_back(e[i].points[0]);
    }
    if (pts.size() == 5) {
        if (pts[4] != pts[0]) return false;
        pts.pop_back();
    }
    if (pts.size() != 4) return false;
    // Each edge must be horizontal or vertical, alternating.
    bool horizontalFirst = pts[0].y == pts[1].y;
    for (int i = 0; i < 4; ++i) {
        const CGPoint& a = pts[i];
        const CGPoint& b = pts[(i + 1) % 4];
        bool horizontal = (i % 2 == 0) == horizontalFirst;
        if (horizontal ? a.y != b.y : a.x != b.x) return false;
    }
    if (rect) {
        // Three corners in a row already span both extremes on each axis, so the fourth need not
        // be looked at.
        CGFloat x0 = std::min({pts[0].x, pts[1].x, pts[2].x}), x1 = std::max({pts[0].x, pts[1].x, pts[2].x});
        CGFloat y0 = std::min({pts[0].y, pts[1].y, pts[2].y}), y1 = std::max({pts[0].y, pts[1].y, pts[2].y});
        *rect = CGRectMake(x0, y0, x1 - x0, y1 - y0);
    }
    return true;
}

bool CGPathEqualToPath(const CGPathRef& a, const CGPathRef& b) {
    // Two null paths are equal; a null path and an empty one are not.
    if (!a || !b) return a == b;
    return a->isEqual(b.get());
}

// The callback receives a pointer into the path's own storage, so it must not change the path
// during the walk or keep the pointer beyond the life of that storage. The element type tells how
// many of the points count.
void CGPathApply(const CGPathRef& path, const std::function<void(const CGPathElement&)>& function) {
    if (!path || !function) return;
    for (const auto& e : path->elements()) function(CGPathElement{e.type, e.points.data()});
}

void CGPathApply(const CGPathRef& path, void* info, CGPathApplierFunction function) {
    if (!function) return;
    CGPathApply(path, [&](const CGPathElement& e) { function(info, &e); });
}

// ---- Stroking ----------------------------------------------------------------------------

namespace {

// One flattened subpath. In a closed one the start point is stored once and the edge back to it is
// implied by `closed`.
struct Polyline {
    std::vector<CGPoint> points;
    bool closed = false;
    bool hadSegment = false;  // a lone move draws nothing, a zero-length line draws caps
};

std::vector<Polyline> flatten(const CGPath& path) {
    platform::cairo::GeometryContext g;
    cairo_t* cr = g.get();
    // The largest distance by which the straight pieces may stray from a curve. It must be set
    // before the flat copy is taken.
    cairo_set_tolerance(cr, 0.01);
    platform::cairo::appendPath(cr, path);
    platform::cairo::PathPtr flat(cairo_copy_path_flat(cr));
    std::vector<Polyline> out;
    if (!flat || flat->status != CAIRO_STATUS_SUCCESS) return out;
    auto addPoint = [&](CGPoint p) {
        auto& pts = out.back().points;
        // Set even when the point is a duplicate and gets skipped, so that a zero-length line ends
        // up as one point with hadSegment true, which sets it apart from a bare move.
        out.back().hadSegment = true;
        if (pts.empty() || pts.back() != p) pts.push_back(p);
    };
    // Cairo stores each element as a header followed by its points, and the header's length covers
    // both; d[1] is therefore the first point and the step leads to the next header.
    for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
        const cairo_path_data_t* d = &flat->data[i];
        switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO:
                // Cairo adds a move after a close, which leaves a one-point polyline here. With
                // hadSegment false it draws nothing later.
                out.push_back({{{d[1].point.x, d[1].point.y}}, false, false});
                break;
            case CAIRO_PATH_LINE_TO:
                if (out.empty()) out.push_back({});
                addPoint({d[1].point.x, d[1].point.y});
                break;
            case CAIRO_PATH_CURVE_TO:
                break;  // never in a flat path
            case CAIRO_PATH_CLOSE_PATH:
                if (!out.empty()) {
                    auto& pl = out.back();
                    pl.closed = true;
                    if (pl.points.size() > 1 && pl.points.front() == pl.points.back()) pl.points.pop_back();
                }
                break;
        }
    }
    return out;
}

// Walks along each polyline and emits the "on" stretches as open polylines, restarting the pattern
// for each line. Corners that fall within a dash stay in it, so they still receive joins.
std::vector<Polyline> dashed(const std::vector<Polyline>& lines, const std::vector<CGFloat>& dash, CGFloat phase) {
    CGFloat total = 0;
    for (CGFloat d : dash) {
        if (!(d >= 0) || !std::isfinite(d)) return lines;  // an unusable pattern strokes solid
        total += d;
    }
    // A pattern with a total of zero would never advance along the line, so it strokes solid as
    // well.
    if (dash.empty() || !(total > 0) || !std::isfinite(phase)) return lines;
    std::vector<Polyline> out;
    for (const auto& line : lines) {
        std::vector<CGPoint> pts = line.points;
        // Repeats the start point so that the closing edge is dashed too.
        if (line.closed && pts.size() > 1) pts.push_back(pts.front());
        if (pts.size() < 2) {
            if (line.hadSegment) out.push_back(line);
            continue;
        }
        // Position in the pattern.
        std::size_t idx = 0;
        CGFloat left = dash[0];
        // Skips into the pattern by the phase, with a negative phase counted back from the end.
        // For {4, 2} and phase 5, the first 4 are used up and 1 of the gap is left; phase -1
        // starts at the same place.
        CGFloat ph = std::fmod(phase, total);
        if (ph < 0) ph += total;
        while (ph > 0) {
            if (ph >= left) {
                ph -= left;
                idx = (idx + 1) % dash.size();
                left = dash[idx];
            } else {
                left -= ph;
                ph = 0;
            }
        }
        bool on = idx % 2 == 0;
        Polyline current;
        // Lets a dash of zero length still draw its round or square cap, so a pattern such as {0,
        // 5} gives dots.
        current.hadSegment = true;
        if (on) current.points.push_back(pts[0]);
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            CGPoint a = pts[i], b = pts[i + 1];
            CGFloat segLen = std::hypot(b.x - a.x, b.y - a.y);
            CGFloat pos = 0;
            // Handles the pattern changes inside this segment; what remains of `left` afterwards
            // carries over to the next one. On a segment of 10 with {4, 2}, cuts fall at 4 and 6,
            // and the second dash then runs to the end.
            while (segLen - pos > left) {
                pos += left;
                CGFloat t = pos / segLen;
                CGPoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
                if (on) {
                    current.points.push_back(p);
                    out.push_back(current);
                    current.points.clear();
                } else {
                    current.points = {p};
                }
                // Flipped separately from idx, so a pattern with an odd count still alternates
                // after wrapping: {3} gives 3 on and 3 off.
                on = !on;
                idx = (idx + 1) % dash.size();
                left = dash[idx];
            }
            left -= segLen - pos;
            if (on) current.points.push_back(b);
        }
        if (on && !current.points.empty()) out.push_back(current);
    }
    return out;
}

// Writes the outline of a stroke as many overlapping closed pieces: a rectangle per segment plus
// shapes for joins and caps. The result must be filled with the non-zero rule, since even-odd
// would punch holes where pieces overlap. It holds references to the output path and the style, so
// both must outlive it.
class Outliner {
public:
    Outliner(CGPath& out, const platform::StrokeStyle& s) : out_(out), hw_(s.lineWidth / 2), style_(s) {}

    void stroke(const Polyline& input) {
        // Works on a copy without repeated points, because unit() would divide by zero on a
        // zero-length segment. Repeats do occur: when a dash ends exactly on a corner, dashed()
        // adds that point twice.
        Polyline line = input;
        line.points.clear();
        for (const CGPoint& q : input.points) {
            if (line.points.empty() || line.points.back() != q) line.points.push_back(q);
        }
        if (line.closed && line.points.size() > 1 && line.points.front() == line.points.back()) {
            line.points.pop_back();
        }
        const auto& p = line.points;
        if (p.size() == 1) {
            if (!line.hadSegment) return;
            if (style_.cap == kCGLineCapRound) circle(p[0]);
            // A single point has no direction, so the square is aligned with the axes. A butt cap
            // draws nothing here.
            if (style_.cap == kCGLineCapSquare) {
                polygon({{p[0].x - hw_, p[0].y - hw_},
                         {p[0].x + hw_, p[0].y - hw_},
                         {p[0].x + hw_, p[0].y + hw_},
                         {p[0].x - hw_, p[0].y + hw_}});
            }
            return;
        }
        if (p.empty()) return;
        std::size_t n = p.size();
        // A closed line has one more segment, from the last point back to the first, and joins at
        // all its points in place of caps.
        std::size_t segments = line.closed ? n : n - 1;
        for (std::size_t i = 0; i < segments; ++i) segment(p[i], p[(i + 1) % n]);
        if (line.closed) {
            for (std::size_t i = 0; i < n; ++i) join(p[(i + n - 1) % n], p[i], p[(i + 1) % n]);
        } else {
            for (std::size_t i = 1; i + 1 < n; ++i) join(p[i - 1], p[i], p[i + 1]);
            cap(p[0], p[1]);
            cap(p[n - 1], p[n - 2]);
        }
    }

private:
    static CGPoint unit(CGPoint a, CGPoint b) {
        CGFloat l = std::hypot(b.x - a.x, b.y - a.y);
        return {(b.x - a.x) / l, (b.y - a.y) / l};
    }

    // Every piece is wound with a positive area, so the non-zero rule fills their union.
    void polygon(std::vector<CGPoint> pts) {
        // Twice the signed area by the shoelace formula. The sign decides whether the points are
        // reversed, and a shape without area is dropped.
        CGFloat area = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const CGPoint& a = pts[i];
            const CGPoint& b = pts[(i + 1) % pts.size()];
            area += a.x * b.y - b.x * a.y;
        }
        if (area == 0) return;
        if (area < 0) std::reverse(pts.begin(), pts.end());
        out_.moveTo(pts[0]);
        for (std::size_t i = 1; i < pts.size(); ++i) out_.lineTo(pts[i]);
        out_.close();
    }

    void circle(CGPoint c) {
        out_.moveTo({c.x + hw_, c.y});
        // The positive sweep gives the circle the same winding as the polygons, so it merges with
        // them under the non-zero rule.
        platform::appendArc(out_, nullptr, c.x, c.y, hw_, hw_, 0, 2 * kPi);
        out_.close();
    }

    void segment(CGPoint a, CGPoint b) {
        CGPoint d = unit(a, b);
        CGPoint n{-d.y * hw_, d.x * hw_};
        polygon({{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}});
    }

    void join(CGPoint prev, CGPoint v, CGPoint next) {
        CGPoint d1 = unit(prev, v), d2 = unit(v, next);
        CGFloat cross = d1.x * d2.y - d1.y * d2.x;
        CGFloat dot = d1.x * d2.x + d1.y * d2.y;
        // Only a continuation in the same direction is skipped; a line that doubles back also has
        // a cross product near zero but a negative dot product, and goes on.
        if (std::fabs(cross) < 1e-9 && dot > 0) return;  // straight on
        if (style_.join == kCGLineJoinRound) {
            // A whole circle is enough, as the part inside the adjoining segments disappears in
            // the union.
            circle(v);
            return;
        }
        // The outer side is right of the path for a left turn.
        CGFloat sign = cross > 0 ? -1 : 1;
        CGPoint o1{-d1.y * sign, d1.x * sign}, o2{-d2.y * sign, d2.x * sign};
        CGPoint e1{v.x + o1.x * hw_, v.y + o1.y * hw_}, e2{v.x + o2.x * hw_, v.y + o2.y * hw_};
        if (style_.join == kCGLineJoinMiter) {
            // Cosine of half the angle between the two outward normals, and 1 / cosHalf is the
            // ratio of miter length to line width. A right-angle turn gives 1.414, so a limit of
            // 10 keeps the point and a limit of 1 falls back to the bevel. When the line doubles
            // back the normals cancel, and the lower bound prevents a division by zero.
            CGFloat cosHalf = std::sqrt(std::max(0.0, (1 + o1.x * o2.x + o1.y * o2.y) / 2));
            if (cosHalf > 1e-9 && 1 / cosHalf <= style_.miterLimit) {
                CGFloat bx = o1.x + o2.x, by = o1.y + o2.y, bl = std::hypot(bx, by);
                CGFloat len = hw_ / cosHalf;
                polygon({v, e1, {v.x + bx / bl * len, v.y + by / bl * len}, e2});
                return;
            }
        }
        polygon({v, e1, e2});
    }

    // The cap at `end`, the line arriving from `from`.
    void cap(CGPoint end, CGPoint from) {
        if (style_.cap == kCGLineCapRound) {
            circle(end);
        } else if (style_.cap == kCGLineCapSquare) {
            CGPoint d = unit(from, end);
            CGPoint n{-d.y * hw_, d.x * hw_};
            CGPoint f{end.x + d.x * hw_, end.y + d.y * hw_};
            polygon({{end.x + n.x, end.y + n.y},
                     {f.x + n.x, f.y + n.y},
                     {f.x - n.x, f.y - n.y},
                     {end.x - n.x, end.y - n.y}});
        }
    }

    CGPath& out_;
    CGFloat hw_;
    const platform::StrokeStyle& style_;
};

}  // namespace

namespace platform {

// A width that is zero, negative, NaN or infinite gives an empty path, not null. Dashing comes
// after flattening because lengths are measured along straight pieces.
CGMutablePathRef strokedOutline(const CGPath& path, const StrokeStyle& style) {
    auto out = CGPathCreateMutable();
    if (!(style.lineWidth > 0) || !std::isfinite(style.lineWidth)) return out;
    auto lines = dashed(flatten(path), style.dash, style.dashPhase);
    Outliner outliner(*out, style);
    for (const auto& line : lines) outliner.stroke(line);
    return out;
}

}  // namespace platform

CGPathRef CGPathCreateCopyByStrokingPath(const CGPathRef& path, const CGAffineTransform* m, CGFloat lineWidth,
                                         CGLineCap cap, CGLineJoin join, CGFloat miterLimit) {
    if (!path) return nullptr;
    platform::StrokeStyle style;
    style.lineWidth = lineWidth;
    style.cap = cap;
    style.join = join;
    style.miterLimit = miterLimit;
    auto out = platform::strokedOutline(*path, style);
    // The matrix is applied to the finished outline, so it affects the line width too: a scale of
    // 2 makes the stroke twice as wide.
    if (m) out->transform(*m);
    return out;
}

// Dash lengths are measured before the matrix is applied, so a scale of 2 doubles them. Curves
// come back as line segments, and null lengths or an unusable pattern return the whole flattened
// path.
CGPathRef CGPathCreateCopyByDashingPath(const CGPathRef& path, const CGAffineTransform* m, CGFloat phase,
                                        const CGFloat* lengths, std::size_t count) {
    if (!path) return nullptr;
    std::vector<CGFloat> dash;
    if (lengths) dash.assign(lengths, lengths + count);
    auto out = CGPathCreateMutable();
    for (const auto& line : dashed(flatten(*path), dash, phase)) {
        if (line.points.empty()) continue;
        out->moveTo(apply(m, line.points[0]));
        for (std::size_t i = 1; i < line.points.size(); ++i) out->lineTo(apply(m, line.points[i]));
        if (line.closed) out->close();
    }
    return out;
}
