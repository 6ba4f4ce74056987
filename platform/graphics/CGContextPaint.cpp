// Filling and stroking paths, rectangles and ellipses; gradients.
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/graphics/CGContextImpl.h"
#include "platform/graphics/CGGradient.h"

using platform::PaintSource;
using platform::detail::borrow;
using platform::detail::PathAfter;
using platform::detail::PathHolder;
using platform::detail::pathOf;
using platform::detail::rectPath;
using platform::detail::replay;
using platform::detail::usable;
namespace pc = platform::cairo;

// ---- Painting ----------------------------------------------------------------------------

namespace {

// The deleter hands the path back to cairo_path_destroy, which accepts null, so the result of
// cairo_copy_path can be wrapped unchecked. Shared ownership lets the painting callbacks keep the
// path alive however often they are copied.
PathHolder holdPath(cairo_path_t* p) {
    return PathHolder(p, [](cairo_path_t* q) { cairo_path_destroy(q); });
}

}  // namespace

// The path is built on the context's own Cairo context and read back in user space, so it has to
// be replayed under the same matrix. The current path is set aside first and put back afterwards,
// because Cairo holds a single current path per context.
PathHolder platform::detail::pathOf(const CGContextRef& c, const CGPath& path) {
    cairo_t* cr = c->impl().cr.get();
    pc::PathPtr saved(cairo_copy_path(cr));
    cairo_new_path(cr);
    pc::appendPath(cr, path);
    PathHolder p = holdPath(cairo_copy_path(cr));
    cairo_new_path(cr);
    // A path with an error status must not be appended: Cairo would put the whole context into
    // that error, and later drawing on it would do nothing.
    if (saved && saved->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, saved.get());
    return p;
}

// Starting from an empty path means a failed copy leaves nothing to fill or stroke, rather than
// whatever path the target held before.
void platform::detail::replay(cairo_t* cr, const PathHolder& p) {
    cairo_new_path(cr);
    if (p && p->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, p.get());
}

CGMutablePathRef platform::detail::rectPath(const CGRect& rect) {
    auto p = CGPathCreateMutable();
    CGPathAddRect(p, nullptr, rect);
    return p;
}

namespace {

PathHolder currentPath(const CGContextRef& c) { return holdPath(cairo_copy_path(c->impl().cr.get())); }

// The callback carries its own copy of the path because render may run it several times on
// different Cairo contexts: a shadowed fill is recorded, drawn into a mask and then drawn for
// real. The fill rule is set inside for the same reason. The empty shape argument marks this as
// one colour through a shape, which lets general() take its shapeShadow route.
void fillWith(const CGContextRef& c, const PathHolder& path, bool eo, PathAfter after) {
    c->impl().render(
        PaintSource::Fill,
        [path, eo](cairo_t* cr) {
            replay(cr, path);
            cairo_set_fill_rule(cr, eo ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr);
        },
        {}, after);
}

// Width, caps, joins and dashes are not set here: prepare puts them on each target before the
// callback runs.
void strokeWith(const CGContextRef& c, const PathHolder& path, PathAfter after) {
    c->impl().render(
        PaintSource::Stroke,
        [path](cairo_t* cr) {
            replay(cr, path);
            cairo_stroke(cr);
        },
        {}, after);
}

CGMutablePathRef ellipsePath(const CGRect& rect) {
    auto p = CGPathCreateMutable();
    CGPathAddEllipseInRect(p, nullptr, rect);
    return p;
}

}  // namespace

// The current path is copied before painting because render clears it, and the fill-and-stroke
// modes need it twice. Those modes are two separate render calls, so fill and stroke each get
// their own shadow and blending. The stroke comes second and covers the inner half of its width:
// with a width of 4, 2 units lie over the fill. An unusable context returns early and keeps its
// path.
void CGContextDrawPath(const CGContextRef& c, CGPathDrawingMode mode) {
    if (!usable(c)) return;
    PathHolder path = currentPath(c);
    switch (mode) {
        case kCGPathFill:
            fillWith(c, path, false, PathAfter::Clear);
            break;
        case kCGPathEOFill:
            fillWith(c, path, true, PathAfter::Clear);
            break;
        case kCGPathStroke:
            strokeWith(c, path, PathAfter::Clear);
            break;
        case kCGPathFillStroke:
        case kCGPathEOFillStroke:
            fillWith(c, path, mode == kCGPathEOFillStroke, PathAfter::Clear);
            strokeWith(c, path, PathAfter::Clear);
            break;
    }
    cairo_new_path(c->impl().cr.get());
}

void CGContextFillPath(const CGContextRef& c) { CGContextDrawPath(c, kCGPathFill); }
void CGContextEOFillPath(const CGContextRef& c) { CGContextDrawPath(c, kCGPathEOFill); }
void CGContextStrokePath(const CGContextRef& c) { CGContextDrawPath(c, kCGPathStroke); }

// The rectangle is drawn from a separate path with PathAfter::Keep, so a path the caller is still
// building survives the call.
void CGContextFillRect(const CGContextRef& c, const CGRect& rect) {
    if (usable(c)) fillWith(c, pathOf(c, *rectPath(rect)), false, PathAfter::Keep);
}

// The rectangles form one path and one render call, so an overlap is painted once. With a fill
// alpha of 0.5, two overlapping rectangles wound the same way give 0.5 in the overlap, where two
// calls would give 0.75.
void CGContextFillRects(const CGContextRef& c, const CGRect* rects, std::size_t count) {
    if (!usable(c) || !rects) return;
    CGPath p;
    for (std::size_t k = 0; k < count; ++k) CGPathAddRect(borrow(p), nullptr, rects[k]);
    fillWith(c, pathOf(c, p), false, PathAfter::Keep);
}

void CGContextStrokeRect(const CGContextRef& c, const CGRect& rect) {
    if (usable(c)) strokeWith(c, pathOf(c, *rectPath(rect)), PathAfter::Keep);
}

void CGContextStrokeRectWithWidth(const CGContextRef& c, const CGRect& rect, CGFloat width) {
    if (!usable(c)) return;
    CGContextSaveGState(c);
    CGContextSetLineWidth(c, width);
    CGContextStrokeRect(c, rect);
    CGContextRestoreGState(c);
}

// Clearing bypasses render, so alpha, blend mode and shadow have no effect on it, while the clip
// still holds. It therefore has to do render's housekeeping itself: pull before drawing, push
// after it, and put the current path back.
void CGContextClearRect(const CGContextRef& c, const CGRect& rect) {
    if (!usable(c)) return;
    auto& i = c->impl();
    cairo_t* cr = i.cr.get();
    PathHolder path = pathOf(c, *rectPath(rect));
    // cairo_restore does not bring back the path, which is not part of Cairo's saved state, so it
    // is copied by hand.
    pc::PathPtr saved(cairo_copy_path(cr));
    i.pull();
    cairo_save(cr);
    replay(cr, path);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_restore(cr);
    i.push();
    cairo_new_path(cr);
    if (saved && saved->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, saved.get());
}

void CGContextFillEllipseInRect(const CGContextRef& c, const CGRect& rect) {
    if (usable(c)) fillWith(c, pathOf(c, *ellipsePath(rect)), false, PathAfter::Keep);
}

void CGContextStrokeEllipseInRect(const CGContextRef& c, const CGRect& rect) {
    if (usable(c)) strokeWith(c, pathOf(c, *ellipsePath(rect)), PathAfter::Keep);
}

// Points are taken in pairs: with 5 points the lines are 0-1 and 2-3, and point 4 is ignored. The
// test is k + 1 < count because count - 1 would wrap around for a count of 0.
void CGContextStrokeLineSegments(const CGContextRef& c, const CGPoint* points, std::size_t count) {
    if (!usable(c) || !points) return;
    CGPath p;
    for (std::size_t k = 0; k + 1 < count; k += 2) {
        p.moveTo(points[k]);
        p.lineTo(points[k + 1]);
    }
    strokeWith(c, pathOf(c, p), PathAfter::Keep);
}

// ---- Gradients ---------------------------------------------------------------------------

namespace {

void addStops(cairo_pattern_t* p, const CGGradientRef& g) {
    for (const auto& s : g->stops()) {
        cairo_pattern_add_color_stop_rgba(p, s.location, s.color.r, s.color.g, s.color.b, s.color.a);
    }
}

// The gradient is given twice: paint draws its colours, shape only its coverage, using the source
// already set on the target. If the colours served as the mask too, their alpha would count twice:
// 0.5 would come out as 0.25. Both use the same limit, so they cover the same area.
void drawGradient(const CGContextRef& c, const std::shared_ptr<cairo_pattern_t>& pattern,
                  const std::function<void(cairo_t*)>& limit) {
    auto paint = [pattern, limit](cairo_t* cr) {
        cairo_set_source(cr, pattern.get());
        if (limit) {
            limit(cr);
            cairo_fill(cr);
        } else {
            cairo_paint(cr);
        }
    };
    auto shape = [limit](cairo_t* cr) {
        if (limit) {
            limit(cr);
            cairo_fill(cr);
        } else {
            cairo_paint(cr);
        }
    };
    c->impl().render(PaintSource::Own, paint, shape, PathAfter::Keep);
}

}  // namespace

void CGContextDrawLinearGradient(const CGContextRef& c, const CGGradientRef& gradient, CGPoint start, CGPoint end,
                                 CGGradientDrawingOptions options) {
    // Equal end points must be turned away here: the direction computed below divides by the
    // distance between them.
    if (!usable(c) || !gradient || !pc::finite(start.x, start.y, end.x, end.y) || start == end) return;
    std::shared_ptr<cairo_pattern_t> pattern(cairo_pattern_create_linear(start.x, start.y, end.x, end.y),
                                             cairo_pattern_destroy);
    addStops(pattern.get(), gradient);
    bool before = options & kCGGradientDrawsBeforeStartLocation;
    bool after = options & kCGGradientDrawsAfterEndLocation;
    // Cairo's extend mode applies to both ends at once, so a gradient extended on one side is
    // padded on both and then cut by the limit below.
    cairo_pattern_set_extend(pattern.get(), (before || after) ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    std::function<void(cairo_t*)> limit;
    if (before != after) {
        // Only one side extends: keep the half-plane on that side of the other end's normal.
        double x1, y1, x2, y2;
        cairo_clip_extents(c->impl().cr.get(), &x1, &y1, &x2, &y2);
        double big = std::hypot(x2 - x1, y2 - y1) + std::hypot(end.x - start.x, end.y - start.y) + std::fabs(start.x) +
                     std::fabs(start.y) + std::fabs(end.x) + std::fabs(end.y) + 1;
        double len = std::hypot(end.x - start.x, end.y - start.y);
        double ux = (end.x - start.x) / len, uy = (end.y - start.y) / len;
        // For a gradient from (0,0) to (10,0) that extends only before its start, the edge is
        // (10,0) and dir is -1, so the area kept runs from x = 10 towards smaller x.
        CGPoint edge = before ? end : start;  // the side that stops
        double dir = before ? -1 : 1;         // towards the drawn side
        limit = [edge, ux, uy, dir, big](cairo_t* cr) {
            // The normal is the gradient's direction turned by a right angle. The first two
            // corners lie along it through the edge, and the other two are the same points moved
            // towards the drawn side.
            double nx = -uy, ny = ux;
            cairo_new_path(cr);
            cairo_move_to(cr, edge.x + nx * big, edge.y + ny * big);
            cairo_line_to(cr, edge.x - nx * big, edge.y - ny * big);
            cairo_line_to(cr, edge.x - nx * big + dir * ux * big, edge.y - ny * big + dir * uy * big);
            cairo_line_to(cr, edge.x + nx * big + dir * ux * big, edge.y + ny * big + dir * uy * big);
            cairo_close_path(cr);
        };
    }
    drawGradient(c, pattern, limit);
}

void CGContextDrawRadialGradient(const CGContextRef& c, const CGGradientRef& gradient, CGPoint startCenter,
                                 CGFloat startRadius, CGPoint endCenter, CGFloat endRadius,
                                 CGGradientDrawingOptions options) {
    if (!usable(c) || !gradient ||
        !pc::finite(startCenter.x, startCenter.y, startRadius, endCenter.x, endCenter.y, endRadius)) {
        return;
    }
    // Negative radii are raised to 0 before Cairo sees them.
    std::shared_ptr<cairo_pattern_t> pattern(
        cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max(0.0, startRadius), endCenter.x, endCenter.y,
                                    std::max(0.0, endRadius)),
        cairo_pattern_destroy);
    addStops(pattern.get(), gradient);
    // Either extension option extends both ways (Cairo extends radial gradients symmetrically).
    cairo_pattern_set_extend(pattern.get(), options ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    // Without a limit the gradient is painted over the whole clip, and where the pattern does not
    // extend it contributes transparent pixels.
    drawGradient(c, pattern, {});
}
