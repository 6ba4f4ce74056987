/*
 * Translates between the layer's own geometry types and Cairo's. Matrices are converted field by
 * field, and paths are replayed element by element in both directions. The two path formats differ
 * in two ways that the code has to bridge: Cairo has no quadratic curves, and it reports an extra
 * move after a closed subpath. A quadratic curve therefore comes back from Cairo as a cubic one.
 */
#include "platform/graphics/CairoSupport.h"

namespace platform::cairo {

cairo_matrix_t toMatrix(const CGAffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

// Cairo's xx, yx, xy, yy correspond to a, b, c, d in that order; swapping the middle two would
// turn rotations the other way.
CGAffineTransform fromMatrix(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

void appendPath(cairo_t* cr, const CGPath& path, bool continueSubpath) {
    CGPoint last{};
    bool first = true;
    for (const auto& e : path.elements()) {
        const auto& p = e.points;
        // Affects a leading move and nothing else: a path that starts with another element is
        // emitted in full. The skipped move still sets last, which a quadratic curve after it
        // needs.
        bool skip = first && continueSubpath;
        first = false;
        switch (e.type) {
            case kCGPathElementMoveToPoint:
                if (!skip) cairo_move_to(cr, p[0].x, p[0].y);
                last = p[0];
                break;
            case kCGPathElementAddLineToPoint:
                cairo_line_to(cr, p[0].x, p[0].y);
                last = p[0];
                break;
            case kCGPathElementAddQuadCurveToPoint: {
                // Degree elevation: c1 = p0 + 2/3 (c - p0), c2 = p + 2/3 (c - p).
                CGPoint c1{last.x + 2.0 / 3.0 * (p[0].x - last.x), last.y + 2.0 / 3.0 * (p[0].y - last.y)};
                CGPoint c2{p[1].x + 2.0 / 3.0 * (p[0].x - p[1].x), p[1].y + 2.0 / 3.0 * (p[0].y - p[1].y)};
                cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, p[1].x, p[1].y);
                last = p[1];
                break;
            }
            case kCGPathElementAddCurveToPoint:
                cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
                last = p[2];
                break;
            case kCGPathElementCloseSubpath:
                // last can stay as it is, because CGPath puts a move before a line or curve that
                // follows a close.
                cairo_close_path(cr);
                break;
        }
    }
}

CGMutablePathRef copyPath(cairo_t* cr) {
    auto out = CGPathCreateMutable();
    PathPtr path(cairo_copy_path(cr));
    // cairo_copy_path reports failure through the status, and the result is then an empty path.
    if (!path || path->status != CAIRO_STATUS_SUCCESS) return out;
    bool justClosed = false;
    // header.length counts the header itself plus its points, so it leads to the next header, and
    // the points start at d[1].
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO:
                // Cairo repeats the start point after every close; the path does that itself.
                if (!justClosed || out->currentPoint() != CGPoint{d[1].point.x, d[1].point.y}) {
                    out->moveTo({d[1].point.x, d[1].point.y});
                }
                break;
            case CAIRO_PATH_LINE_TO:
                out->lineTo({d[1].point.x, d[1].point.y});
                break;
            case CAIRO_PATH_CURVE_TO:
                out->curveTo({d[1].point.x, d[1].point.y}, {d[2].point.x, d[2].point.y}, {d[3].point.x, d[3].point.y});
                break;
            case CAIRO_PATH_CLOSE_PATH:
                out->close();
                break;
        }
        justClosed = d->header.type == CAIRO_PATH_CLOSE_PATH;
    }
    return out;
}

GeometryContext::GeometryContext()
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)), cr_(cairo_create(surface_.get())) {}

}  // namespace platform::cairo
