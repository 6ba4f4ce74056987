// Building the current path, and clipping to it.
#include "platform/graphics/CGContextImpl.h"

using platform::PaintSource;
using platform::detail::borrow;
using platform::detail::usable;
namespace pc = platform::cairo;

// ---- Paths -------------------------------------------------------------------------------

namespace {

// The context's Cairo context when path building is possible.
cairo_t* pathTarget(const CGContextRef& c) {
    // With a CTM that cannot be inverted, path building is silently dropped, and callers see the
    // same null as for a missing context.
    if (!c || c->impl().degenerate) return nullptr;
    return c->impl().cr.get();
}

void appendToContext(const CGContextRef& c, const CGPath& path) {
    if (cairo_t* cr = pathTarget(c)) pc::appendPath(cr, path);
}

// Builds with CGPath's own rules, continuing the context's current subpath.
template <class F>
void buildPath(const CGContextRef& c, F&& f) {
    cairo_t* cr = pathTarget(c);
    if (!cr) return;
    CGPath p;
    // When there is a current point, the local path is seeded with it so that curves and arcs
    // start from there. The same flag goes to appendPath, which thereby knows that the leading
    // move repeats a point the context already has.
    bool continuing = cairo_has_current_point(cr);
    if (continuing) {
        double x, y;
        cairo_get_current_point(cr, &x, &y);
        p.moveTo({x, y});
    }
    f(p);
    pc::appendPath(cr, p, continuing);
}

}  // namespace

// Unlike the building calls, this also works while the CTM cannot be inverted, so an old path can
// still be dropped.
void CGContextBeginPath(const CGContextRef& c) {
    if (c) cairo_new_path(c->impl().cr.get());
}

void CGContextMoveToPoint(const CGContextRef& c, CGFloat x, CGFloat y) {
    if (cairo_t* cr = pathTarget(c); cr && pc::finite(x, y)) cairo_move_to(cr, x, y);
}

// Without a current point the call is ignored. Cairo itself would turn such a line into a move and
// start a subpath.
void CGContextAddLineToPoint(const CGContextRef& c, CGFloat x, CGFloat y) {
    cairo_t* cr = pathTarget(c);
    if (cr && pc::finite(x, y) && cairo_has_current_point(cr)) cairo_line_to(cr, x, y);
}

void CGContextAddCurveToPoint(const CGContextRef& c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                              CGFloat y) {
    cairo_t* cr = pathTarget(c);
    if (cr && pc::finite(cp1x, cp1y, cp2x, cp2y, x, y) && cairo_has_current_point(cr)) {
        cairo_curve_to(cr, cp1x, cp1y, cp2x, cp2y, x, y);
    }
}

// Cairo has no quadratic curve, so CGPath makes it from the context's current point.
void CGContextAddQuadCurveToPoint(const CGContextRef& c, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y) {
    if (!pc::finite(cpx, cpy, x, y)) return;
    buildPath(c, [&](CGPath& p) { p.quadTo({cpx, cpy}, {x, y}); });
}

// After closing, the current point is the start of the closed subpath, and further lines continue
// from there.
void CGContextClosePath(const CGContextRef& c) {
    cairo_t* cr = pathTarget(c);
    if (cr && cairo_has_current_point(cr)) cairo_close_path(cr);
}

// Points that are not finite are skipped one by one, so the line runs from the last accepted point
// to the next. If the first is skipped, the lines continue from the context's existing current
// point, if it has one.
void CGContextAddLines(const CGContextRef& c, const CGPoint* points, std::size_t count) {
    if (!points || count == 0) return;
    CGContextMoveToPoint(c, points[0].x, points[0].y);
    for (std::size_t k = 1; k < count; ++k) CGContextAddLineToPoint(c, points[k].x, points[k].y);
}

// The borrowed handle does not own p, so it must not be kept beyond this call.
void CGContextAddRect(const CGContextRef& c, const CGRect& rect) {
    CGPath p;
    CGPathAddRect(borrow(p), nullptr, rect);
    appendToContext(c, p);
}

void CGContextAddRects(const CGContextRef& c, const CGRect* rects, std::size_t count) {
    if (!rects) return;
    for (std::size_t k = 0; k < count; ++k) CGContextAddRect(c, rects[k]);
}

void CGContextAddEllipseInRect(const CGContextRef& c, const CGRect& rect) {
    CGPath p;
    CGPathAddEllipseInRect(borrow(p), nullptr, rect);
    appendToContext(c, p);
}

// The arc goes through buildPath rather than appendToContext because it has to connect to the
// context's current point.
void CGContextAddArc(const CGContextRef& c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                     int clockwise) {
    buildPath(c,
              [&](CGPath& p) { CGPathAddArc(borrow(p), nullptr, x, y, radius, startAngle, endAngle, clockwise != 0); });
}

void CGContextAddArcToPoint(const CGContextRef& c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius) {
    buildPath(c, [&](CGPath& p) { CGPathAddArcToPoint(borrow(p), nullptr, x1, y1, x2, y2, radius); });
}

void CGContextAddPath(const CGContextRef& c, const CGPathRef& path) {
    if (path) appendToContext(c, *path);
}

// A missing or unusable context yields an empty path, not null.
CGPathRef CGContextCopyPath(const CGContextRef& c) {
    cairo_t* cr = pathTarget(c);
    if (!cr) return CGPathCreateMutable();
    return pc::copyPath(cr);
}

// The outline is computed from a copy in user space with the state's line settings, and only then
// is the old path dropped. A later fill or clip thus works on the area the stroke would have
// covered.
void CGContextReplacePathWithStrokedPath(const CGContextRef& c) {
    cairo_t* cr = pathTarget(c);
    if (!cr) return;
    auto outline = platform::strokedOutline(*pc::copyPath(cr), c->impl().st.line);
    cairo_new_path(cr);
    pc::appendPath(cr, *outline);
}

// Cairo reports a failed copy as a path without data, so a failure counts as empty.
bool CGContextIsPathEmpty(const CGContextRef& c) {
    cairo_t* cr = pathTarget(c);
    if (!cr) return true;
    pc::PathPtr p(cairo_copy_path(cr));
    return !p || p->num_data == 0;
}

// The zero point stands for "no current point" as well, so callers cannot tell it from a path that
// really ends at the origin.
CGPoint CGContextGetPathCurrentPoint(const CGContextRef& c) {
    cairo_t* cr = pathTarget(c);
    if (!cr || !cairo_has_current_point(cr)) return CGPointZero;
    double x, y;
    cairo_get_current_point(cr, &x, &y);
    return {x, y};
}

CGRect CGContextGetPathBoundingBox(const CGContextRef& c) {
    cairo_t* cr = pathTarget(c);
    if (!cr) return CGRectNull;
    return CGPathGetBoundingBox(pc::copyPath(cr));
}

// The test is purely geometric: Cairo ignores the clip and the surface's size here. The stroke
// settings must be prepared first since cairo_in_stroke depends on width, joins and dashes, and
// save and restore keep them from leaking. For the combined modes a hit in either the fill or the
// stroke is enough.
bool CGContextPathContainsPoint(const CGContextRef& c, CGPoint point, CGPathDrawingMode mode) {
    cairo_t* cr = pathTarget(c);
    if (!cr || !pc::finite(point.x, point.y)) return false;
    bool eo = mode == kCGPathEOFill || mode == kCGPathEOFillStroke;
    bool fill = mode != kCGPathStroke;
    bool stroke = mode == kCGPathStroke || mode == kCGPathFillStroke || mode == kCGPathEOFillStroke;
    cairo_save(cr);
    c->impl().prepare(cr, PaintSource::Stroke, true);
    cairo_set_fill_rule(cr, eo ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    bool inside = (fill && cairo_in_fill(cr, point.x, point.y)) || (stroke && cairo_in_stroke(cr, point.x, point.y));
    cairo_restore(cr);
    return inside;
}

// ---- Clipping ----------------------------------------------------------------------------

namespace {

void clipCurrent(const CGContextRef& c, bool eo) {
    if (!c) return;
    cairo_t* cr = c->impl().cr.get();
    // Clipping consumes the path, so it is dropped here too although no clip can be applied.
    if (c->impl().degenerate) {
        cairo_new_path(cr);
        return;
    }
    cairo_set_fill_rule(cr, eo ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
}

}  // namespace

void CGContextClip(const CGContextRef& c) { clipCurrent(c, false); }
void CGContextEOClip(const CGContextRef& c) { clipCurrent(c, true); }

// The rectangles are clipped as one path because successive clips intersect: two rectangles lying
// apart would leave nothing, whereas together they leave both. For the same reason a count of 0
// clips everything away. cairo_clip consumes the path, hence the copy put back at the end.
void CGContextClipToRects(const CGContextRef& c, const CGRect* rects, std::size_t count) {
    if (!usable(c) || !rects) return;
    cairo_t* cr = c->impl().cr.get();
    pc::PathPtr saved(cairo_copy_path(cr));
    cairo_new_path(cr);
    CGPath p;
    for (std::size_t k = 0; k < count; ++k) CGPathAddRect(borrow(p), nullptr, rects[k]);
    pc::appendPath(cr, p);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    if (saved && saved->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, saved.get());
}

void CGContextClipToRect(const CGContextRef& c, const CGRect& rect) { CGContextClipToRects(c, &rect, 1); }

// The extents are in user space, so under a rotated CTM this is a box around the clip and can be
// larger than it.
CGRect CGContextGetClipBoundingBox(const CGContextRef& c) {
    if (!usable(c)) return CGRectNull;
    double x1, y1, x2, y2;
    cairo_clip_extents(c->impl().cr.get(), &x1, &y1, &x2, &y2);
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}
