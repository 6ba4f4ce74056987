/*
 * Paints layer trees into a graphics context: the whole screen, one view, or a single layer for
 * whoever calls the installed layer renderer. All of these end in drawTree, which sets up
 * placement, transition, opacity, shadow and grouping for one layer and hands over to drawBody;
 * that paints the layer's own parts and calls drawTree again for its sublayers. While animations
 * run, the looks come from the presentation layer, but sublayers, mask and animation records are
 * taken from the model layer. The screen and view entry points commit pending view changes before
 * walking the tree, and one timestamp is passed down the whole walk so that transitions agree.
 */
#include "platform/host/Renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/foundation/base/Hooks.h"
#include "platform/graphics/CairoSupport.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/LayerRendering.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/MenuBubble.h"
#include "platform/host/StatusBar.h"
#include "platform/uikit/view/AnimationEngine.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/LayerTiles.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIView.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"

namespace platform {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool finiteTransform(const CGAffineTransform& t) { return cairo::finite(t.a, t.b, t.c, t.d, t.tx, t.ty); }

// The anchor as a point in bounds coordinates, including a scrolled origin: bounds {0, 50, 100,
// 200} with anchor (0.5, 0.5) give (50, 150).
CGPoint anchorOf(const CALayer& layer) {
    const CGRect& b = layer.bounds();
    return {b.origin.x + layer.anchorPoint().x * b.size.width, b.origin.y + layer.anchorPoint().y * b.size.height};
}

// The 2-D affine map closest (least squares over the corners of `box`, relative to the anchor
// at the origin) to the projection of a 3-D transform.
CGAffineTransform flattenTransform(const CATransform3D& t, const CGRect& box) {
    if (CATransform3DIsAffine(t)) return CATransform3DGetAffineTransform(t);
    CGRect r = box;
    // The corners of an empty box coincide or lie on a line, which leaves the equations below
    // without a single solution. A unit square around the anchor is fitted instead.
    if (r.size.width <= 0 || r.size.height <= 0) r = CGRectMake(-0.5, -0.5, 1, 1);
    const CGPoint corners[4] = {{CGRectGetMinX(r), CGRectGetMinY(r)},
                                {CGRectGetMaxX(r), CGRectGetMinY(r)},
                                {CGRectGetMaxX(r), CGRectGetMaxY(r)},
                                {CGRectGetMinX(r), CGRectGetMaxY(r)}};
    // Normal equations of x' = a x + c y + tx (and y' = b x + d y + ty) over the four corners.
    double n[3][3] = {}, vx[3] = {}, vy[3] = {};
    for (const CGPoint& p : corners) {
        const CGPoint q = projectPoint(t, p);
        const double basis[3] = {p.x, p.y, 1};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) n[i][j] += basis[i] * basis[j];
            vx[i] += basis[i] * q.x;
            vy[i] += basis[i] * q.y;
        }
    }
    auto solve = [&](const double v[3], double out[3]) {
        // Cramer's rule on a 3x3 system (well conditioned for a rectangle's corners).
        auto det3 = [](const double m[3][3]) {
            return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        };
        const double d = det3(n);
        // A determinant near zero would blow up the division. The caller then falls back to the
        // affine part of the transform.
        if (std::fabs(d) < 1e-12) return false;
        for (int k = 0; k < 3; ++k) {
            double m[3][3];
            for (int i = 0; i < 3; ++i) {
                // Cramer's rule puts the right-hand side in place of column k, and the ratio of
                // the determinants is unknown k.
                for (int j = 0; j < 3; ++j) m[i][j] = j == k ? v[i] : n[i][j];
            }
            out[k] = det3(m) / d;
        }
        return true;
    };
    double x[3], y[3];
    if (!solve(vx, x) || !solve(vy, y)) return CATransform3DGetAffineTransform(t);
    // The first solution holds a, c, tx and the second b, d, ty, so they are interleaved into the
    // a, b, c, d, tx, ty order of the struct.
    return {x[0], y[0], x[1], y[1], x[2], y[2]};
}

// Whether the layer's front faces away from the viewer under its transform.
bool facesAway(const CATransform3D& t) { return t.m11 * t.m22 - t.m12 * t.m21 < 0; }

// Layer coordinates (bounds) to the superlayer's coordinates.
CGAffineTransform placement(const CALayer& layer) {
    // Moves the anchor to the origin, applies the transform there, then moves the origin to the
    // layer's position; another order would turn the layer about the wrong point. With bounds {0,
    // 0, 100, 50}, a centred anchor, position (200, 100) and no transform, the corner (0, 0) goes
    // to (-50, -25) and lands at (150, 75).
    const CGPoint anchor = anchorOf(layer);
    const CGRect& b = layer.bounds();
    const CGRect box = CGRectOffset(b, -anchor.x, -anchor.y);
    const CGAffineTransform local = flattenTransform(layer.transform(), box);
    CGAffineTransform m = CGAffineTransformMakeTranslation(-anchor.x, -anchor.y);
    m = CGAffineTransformConcat(m, local);
    return CGAffineTransformConcat(m, CGAffineTransformMakeTranslation(layer.position().x, layer.position().y));
}

// ---- Transitions ---------------------------------------------------------------------------

struct TransitionLook {
    double alpha = 1;
    CGAffineTransform transform = CGAffineTransformIdentity;
};

// The first transition that is neither stopped nor outside its active time decides the look, and
// later ones are not combined with it. With none, the result is empty and the layer is drawn at
// rest.
std::optional<TransitionLook> transitionLook(const CALayer& model, const CGRect& bounds, double now) {
    for (const auto& record : model.runningAnimations()) {
        if (record->stopped) continue;
        auto transition = std::dynamic_pointer_cast<CATransition>(record->animation);
        if (!transition) continue;
        const double speed = transition->speed() == 0 ? 1 : transition->speed();
        // The transition's own time: 0.2 s after its beginning at speed 2 it stands at 0.4 plus
        // its offset. A speed of zero was replaced by 1 above.
        const double local = (now - record->begin) * speed + transition->timeOffset();
        if (!transition->isActiveAt(local)) continue;
        const double p = std::clamp(transition->progressAt(local), 0.0, 1.0);
        const std::string& type = transition->type();
        const std::string& from = transition->subtype();
        TransitionLook look;
        const double w = bounds.size.width, h = bounds.size.height;
        if (type == kCATransitionPush || type == kCATransitionMoveIn) {
            // The share of the way still to go. From the right on a 320 wide layer at p = 0.25, dx
            // is 0.75 * 320 = 240, shrinking to 0 at the end. An unknown subtype enters from the
            // left, as the last branch does.
            const double left = 1 - p;
            double dx = 0, dy = 0;
            if (from == kCATransitionFromRight) dx = left * w;
            else if (from == kCATransitionFromTop) dy = -left * h;
            else if (from == kCATransitionFromBottom) dy = left * h;
            else dx = -left * w;
            look.transform = CGAffineTransformMakeTranslation(dx, dy);
        } else if (type == "flip") {
            // Turning about the centre line: edge-on halfway.
            const double s = std::fabs(std::cos(kPi * p));
            // The scale |cos(pi p)| runs from 1 through about 0.71 at p = 0.25 to 0 at the middle
            // and back to 1. Scaling happens about the centre, so the layer narrows in place and
            // does not slide toward its origin.
            const CGPoint c{CGRectGetMidX(bounds), CGRectGetMidY(bounds)};
            const bool vertical = from == kCATransitionFromTop || from == kCATransitionFromBottom;
            CGAffineTransform t = CGAffineTransformMakeTranslation(-c.x, -c.y);
            t = CGAffineTransformConcat(t, CGAffineTransformMakeScale(vertical ? 1 : s, vertical ? s : 1));
            look.transform = CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(c.x, c.y));
        } else if (type != kCATransitionReveal) {
            look.alpha = p;  // fades, curls and anything unknown
        }
        // A reveal gets here with the default look, full alpha and no movement.
        return look;
    }
    return std::nullopt;
}

// ---- Paths ---------------------------------------------------------------------------------

CGPathRef boundsPath(const CGRect& bounds, CGFloat radius) {
    // The radius is held to half the shorter side so that opposite corners cannot overlap: 20 on a
    // 100 by 30 rect becomes 15. Zero or less gives a plain rectangle.
    const CGFloat r = std::min({radius, bounds.size.width / 2, bounds.size.height / 2});
    if (r <= 0) return CGPathCreateWithRect(bounds, nullptr);
    return CGPathCreateWithRoundedRect(bounds, r, r, nullptr);
}

// The part of a path between two fractions of its length (shape layers' strokeStart/End), as
// polylines of the flattened curves.
CGPathRef trimmedPath(const CGPathRef& path, double start, double end) {
    start = std::clamp(start, 0.0, 1.0);
    end = std::clamp(end, 0.0, 1.0);
    // The full range returns the original path with its curves intact. An empty or reversed range
    // returns null, which drawShape takes as no stroke.
    if (start <= 0 && end >= 1) return path;
    if (end <= start) return nullptr;
    cairo::GeometryContext g;
    // Finer than cairo's default of 0.1, so the polylines stay close to the curves even when they
    // are scaled up later.
    cairo_set_tolerance(g.get(), 0.01);
    cairo::appendPath(g.get(), *path);
    cairo::PathPtr flat(cairo_copy_path_flat(g.get()));
    if (!flat || flat->status != CAIRO_STATUS_SUCCESS) return nullptr;
    std::vector<std::vector<CGPoint>> lines;
    // Cairo stores a header followed by its points, and the header's length counts itself too, so
    // this step lands on the next header.
    for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
        const cairo_path_data_t& d = flat->data[i];
        switch (d.header.type) {
            case CAIRO_PATH_MOVE_TO: lines.push_back({CGPoint{flat->data[i + 1].point.x, flat->data[i + 1].point.y}}); break;
            case CAIRO_PATH_LINE_TO:
                if (lines.empty()) lines.emplace_back();
                lines.back().push_back({flat->data[i + 1].point.x, flat->data[i + 1].point.y});
                break;
            case CAIRO_PATH_CLOSE_PATH:
                if (!lines.empty() && !lines.back().empty()) {
                    // Closing adds the segment back to the start, so its length counts, and opens
                    // a new line there for whatever follows without a move. A line of one point
                    // adds no length.
                    const CGPoint first = lines.back().front();
                    lines.back().push_back(first);
                    lines.push_back({first});
                }
                break;
            default: break;
        }
    }
    double total = 0;
    for (const auto& line : lines) {
        for (std::size_t k = 1; k < line.size(); ++k) total += std::hypot(line[k].x - line[k - 1].x, line[k].y - line[k - 1].y);
    }
    // Both ends are measured along all subpaths together: with a total of 200, fractions 0.25 and
    // 0.5 select the stretch from 50 to 100.
    const double from = start * total, to = end * total;
    auto out = CGPathCreateMutable();
    double walked = 0;
    for (const auto& line : lines) {
        bool open = false;
        for (std::size_t k = 1; k < line.size(); ++k) {
            const CGPoint a = line[k - 1], b = line[k];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            // The overlap of this segment with the wanted stretch. A segment covering 40 to 80
            // with a range of 50 to 100 gives 50 to 80, which is 0.25 to 1 of the segment.
            const double s0 = std::max(from, walked), s1 = std::min(to, walked + len);
            if (len > 0 && s1 > s0) {
                auto at = [&](double s) {
                    const double f = (s - walked) / len;
                    return CGPoint{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
                };
                const CGPoint p0 = at(s0), p1 = at(s1);
                // A move is made just where a new piece starts. Moving at each segment would break
                // the line and put caps where joins belong.
                if (!open) CGPathMoveToPoint(out, nullptr, p0.x, p0.y);
                CGPathAddLineToPoint(out, nullptr, p1.x, p1.y);
                open = s1 >= walked + len;  // continues into the next segment
            } else {
                open = false;
            }
            walked += len;
        }
    }
    return out;
}

// ---- Contents ------------------------------------------------------------------------------

CGRect gravityRect(const std::string& gravity, const CGRect& bounds, CGSize size) {
    const CGFloat bw = bounds.size.width, bh = bounds.size.height;
    // An empty size also fills the bounds, which keeps the divisions below away from zero.
    if (gravity == kCAGravityResize || size.width <= 0 || size.height <= 0) return bounds;
    if (gravity == kCAGravityResizeAspect || gravity == kCAGravityResizeAspectFill) {
        const CGFloat sx = bw / size.width, sy = bh / size.height;
        // The smaller factor fits the whole image inside, the larger one covers the bounds. A 200
        // by 100 image in 100 by 100 bounds becomes 100 by 50 at y 25 with aspect, or 200 by 100
        // at x -50 with aspect fill.
        const CGFloat s = gravity == kCAGravityResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        const CGSize fitted{size.width * s, size.height * s};
        return {{bounds.origin.x + (bw - fitted.width) / 2, bounds.origin.y + (bh - fitted.height) / 2}, fitted};
    }
    // Placed at its own size: left/centre/right by the name, top/centre/bottom likewise (top is
    // the smallest y).
    const bool left = gravity.find("eft") != std::string::npos;
    // Dropping the first letter matches both spellings, as in "left" and "topLeft". The vertical
    // part is looked for at the start of the name, and a direction not found means centred on that
    // axis.
    const bool right = gravity.find("ight") != std::string::npos;
    const bool top = gravity.rfind("top", 0) == 0;
    const bool bottom = gravity.rfind("bottom", 0) == 0;
    const CGFloat x = left ? bounds.origin.x : right ? CGRectGetMaxX(bounds) - size.width : bounds.origin.x + (bw - size.width) / 2;
    const CGFloat y = top ? bounds.origin.y : bottom ? CGRectGetMaxY(bounds) - size.height : bounds.origin.y + (bh - size.height) / 2;
    return {{x, y}, size};
}

void drawContents(const CGContextRef& c, const CALayer& layer) {
    const auto& contents = layer.contents();
    if (!contents) return;
    // Tiled contents paint themselves, so the contents rect, centre, gravity and filters below do
    // not apply to them.
    if (auto tiled = dynamic_cast<const TiledContents*>(contents.get())) {
        tiled->drawInContext(c);
        return;
    }
    UIImageRef image = std::dynamic_pointer_cast<UIImage>(contents);
    if (!image) {
        auto bitmap = std::dynamic_pointer_cast<CGImage>(contents);
        if (!bitmap) return;
        // The scale turns pixels into points for the gravity placement: a 200 pixel wide bitmap at
        // scale 2 counts as 100 points.
        const CGFloat scale = layer.contentsScale() > 0 ? layer.contentsScale() : 1;
        image = UIImage::imageWithCGImage(bitmap, scale, UIImageOrientationUp);
    }
    if (!image || !image->CGImage()) return;
    const CGRect unit{0, 0, 1, 1};
    // The contents rect is given in fractions of the image. What lies outside the image is cut
    // off, and if nothing remains, nothing is drawn.
    const CGRect part = CGRectIntersection(CGRectStandardize(layer.contentsRect()), unit);
    if (CGRectIsNull(part) || CGRectIsEmpty(part)) return;
    if (part != unit) {
        // The image is turned upright before the cut, because the fractions refer to the image as
        // seen and not as stored. On a 200 by 100 bitmap {0.5, 0, 0.5, 1} cuts the pixels {100, 0,
        // 100, 100}. The result is then marked as already upright.
        auto upright = uprightBitmap(image->CGImage(), image->imageOrientation());
        const double w = upright->width(), h = upright->height();
        auto cut = CGImageCreateWithImageInRect(
            upright, CGRectMake(part.origin.x * w, part.origin.y * h, part.size.width * w, part.size.height * h));
        if (!cut) return;
        image = UIImage::imageWithCGImage(cut, image->scale(), UIImageOrientationUp);
    }
    const CGRect center = CGRectStandardize(layer.contentsCenter());
    // The centre rect becomes cap insets, so the corners keep their size while the middle
    // stretches: {0.25, 0.25, 0.5, 0.5} on a 40 by 40 image gives 10 on each side. An image that
    // is already resizable keeps its own caps.
    if (center != unit && !image->isResizable() && layer.contentsGravity() == kCAGravityResize) {
        const CGSize s = image->size();
        const UIEdgeInsets caps{center.origin.y * s.height, center.origin.x * s.width,
                                (1 - CGRectGetMaxY(center)) * s.height, (1 - CGRectGetMaxX(center)) * s.width};
        image = image->resizableImageWithCapInsets(caps, UIImageResizingModeStretch);
    }
    // Drawn contents cover the rect their drawing did (past the bounds for a label's tall line).
    const CGRect target = CGRectIsNull(layer.displayedRect()) ? gravityRect(layer.contentsGravity(), layer.bounds(), image->size())
                                                             : layer.displayedRect();
    // The layer's sampling filter, by whether the contents are shrunk or grown here.
    const CGSize natural = image->size();
    // Shrinking along one axis is enough to choose the minification filter, even if the other axis
    // grows.
    const bool shrunk = target.size.width < natural.width || target.size.height < natural.height;
    const std::string& filter = shrunk ? layer.minificationFilter() : layer.magnificationFilter();
    if (filter.empty()) {
        image->drawInContext(c, target);
        return;
    }
    CGContextSaveGState(c);
    CGContextSetInterpolationQuality(c, filter == kCAFilterNearest  ? kCGInterpolationNone
                                        : filter == kCAFilterLinear ? kCGInterpolationLow
                                                                    : kCGInterpolationDefault);
    image->drawInContext(c, target);
    CGContextRestoreGState(c);
}

// The fill takes the whole path and comes first, so the stroke lies over it. The stroke start and
// end trim the stroke alone.
void drawShape(const CGContextRef& c, const CAShapeLayer& shape) {
    const CGPathRef& path = shape.path();
    if (!path || CGPathIsEmpty(path)) return;
    if (const auto& fill = shape.fillColor(); fill && CGColorGetAlpha(fill) > 0) {
        CGContextSetFillColorWithColor(c, fill);
        CGContextBeginPath(c);
        CGContextAddPath(c, path);
        CGContextDrawPath(c, shape.fillRule() == kCAFillRuleEvenOdd ? kCGPathEOFill : kCGPathFill);
    }
    const auto& strokeColor = shape.strokeColor();
    if (!strokeColor || CGColorGetAlpha(strokeColor) <= 0 || shape.lineWidth() <= 0) return;
    auto stroked = trimmedPath(path, shape.strokeStart(), shape.strokeEnd());
    if (!stroked) return;
    StrokeStyle style;
    style.lineWidth = shape.lineWidth();
    style.cap = shape.lineCap() == kCALineCapRound    ? kCGLineCapRound
                : shape.lineCap() == kCALineCapSquare ? kCGLineCapSquare
                                                      : kCGLineCapButt;
    style.join = shape.lineJoin() == kCALineJoinRound   ? kCGLineJoinRound
                 : shape.lineJoin() == kCALineJoinBevel ? kCGLineJoinBevel
                                                        : kCGLineJoinMiter;
    style.miterLimit = shape.miterLimit();
    style.dash = shape.lineDashPattern();
    style.dashPhase = shape.lineDashPhase();
    setStrokeStyle(c, style);
    CGContextSetStrokeColorWithColor(c, strokeColor);
    CGContextBeginPath(c);
    CGContextAddPath(c, stroked);
    CGContextStrokePath(c);
}

void drawBorder(const CGContextRef& c, const CALayer& layer) {
    const CGFloat width = layer.borderWidth();
    const auto& color = layer.borderColor();
    if (width <= 0 || !color || CGColorGetAlpha(color) <= 0) return;
    const CGRect outer = layer.bounds();
    // An inset larger than half the size leaves an empty inner rect, and then the whole outer
    // shape is filled.
    const CGRect inner = CGRectInset(outer, width, width);
    // The ring between the bounds and the bounds inset by the width (the border lies inside).
    CGContextSetFillColorWithColor(c, color);
    CGContextBeginPath(c);
    CGContextAddPath(c, boundsPath(outer, layer.cornerRadius()));
    if (!CGRectIsEmpty(inner)) CGContextAddPath(c, boundsPath(inner, std::max<CGFloat>(0, layer.cornerRadius() - width)));
    // Under the even-odd rule the area inside both paths stays unpainted. The inner radius is
    // smaller by the border's width, 12 with a width of 3 giving 9, so the ring is equally thick
    // around the corners.
    CGContextEOFillPath(c);
}

// ---- The tree ------------------------------------------------------------------------------

void drawTree(const CGContextRef& c, const std::shared_ptr<CALayer>& model, bool placed, double now);

// Works on a copy, so the layer's own list keeps its order. The sort is stable, which leaves
// sublayers with equal z positions in the order they were added.
std::vector<std::shared_ptr<CALayer>> drawingOrder(const CALayer& layer) {
    std::vector<std::shared_ptr<CALayer>> subs = layer.sublayers();
    if (std::any_of(subs.begin(), subs.end(), [](const auto& s) { return s->zPosition() != 0; })) {
        std::stable_sort(subs.begin(), subs.end(), [](const auto& a, const auto& b) { return a->zPosition() < b->zPosition(); });
    }
    return subs;
}

// Keeps what lies under the mask's alpha (the mask is a layer in this layer's coordinates).
void applyMask(const CGContextRef& c, const std::shared_ptr<CALayer>& mask, double now) {
    cairo_t* cr = c->cairo();
    // The mask is painted into a group of its own, so its colours never reach the layer, and the
    // result is used for its alpha. DEST_IN multiplies: a layer pixel of alpha 0.8 under a mask
    // alpha of 0.5 keeps 0.4. Since it also clears what lies outside the mask, drawTree must have
    // opened a transparency layer first, or the picture underneath would be erased too.
    cairo_push_group(cr);
    drawTree(c, mask, true, now);
    cr = c->cairo();  // puts back the matrix of this layer's space
    cairo::PatternPtr pattern(cairo_pop_group(cr));
    cairo_save(cr);
    cairo_set_source(cr, pattern.get());
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Takes the looks from `look` and the sublayers from `model`, because each sublayer finds its own
// presentation in drawTree.
void drawBody(const CGContextRef& c, const CALayer& look, const CALayer& model, double now) {
    const CGRect& bounds = look.bounds();
    // The backdrop blurs what has been painted so far, so it has to come before the layer's own
    // background.
    if (auto backdrop = dynamic_cast<const CABackdropLayer*>(&look); backdrop && backdrop->blurRadius() > 0) {
        CGContextSaveGState(c);
        if (look.cornerRadius() > 0) {
            CGContextBeginPath(c);
            CGContextAddPath(c, boundsPath(bounds, look.cornerRadius()));
            CGContextClip(c);
        }
        // The radius is the Gaussian's deviation, as a shadow's: a context blur of twice it.
        drawBlurredBackdrop(c, bounds, 2 * backdrop->blurRadius());
        CGContextRestoreGState(c);
    }
    if (const auto& bg = look.backgroundColor(); bg && CGColorGetAlpha(bg) > 0) {
        CGContextSetFillColorWithColor(c, bg);
        if (look.cornerRadius() > 0) {
            CGContextBeginPath(c);
            CGContextAddPath(c, boundsPath(bounds, look.cornerRadius()));
            CGContextFillPath(c);
        } else {
            CGContextFillRect(c, bounds);
        }
    }
    // The clip and the sublayer transform last until the matching restore. The border is drawn
    // after it, so it lies over the sublayers and is neither clipped nor moved with them.
    CGContextSaveGState(c);
    if (look.masksToBounds()) {
        CGContextBeginPath(c);
        CGContextAddPath(c, boundsPath(bounds, look.cornerRadius()));
        CGContextClip(c);
    }
    drawContents(c, look);
    if (auto shape = dynamic_cast<const CAShapeLayer*>(&look)) drawShape(c, *shape);
    const auto subs = drawingOrder(model);
    if (!subs.empty()) {
        const CATransform3D& st = look.sublayerTransform();
        if (!CATransform3DIsIdentity(st)) {
            // The sublayer transform works about this layer's anchor, so the anchor is moved to
            // the origin and back around it. A map that is not finite is left out and the
            // sublayers are drawn without it.
            const CGPoint a = anchorOf(look);
            CGAffineTransform m = CGAffineTransformMakeTranslation(-a.x, -a.y);
            m = CGAffineTransformConcat(m, flattenTransform(st, CGRectOffset(bounds, -a.x, -a.y)));
            m = CGAffineTransformConcat(m, CGAffineTransformMakeTranslation(a.x, a.y));
            if (finiteTransform(m)) CGContextConcatCTM(c, m);
        }
        for (const auto& sub : subs) drawTree(c, sub, true, now);
    }
    CGContextRestoreGState(c);
    drawBorder(c, look);
}

// With `placed` set, the layer goes where its position and transform put it in the superlayer.
// Without it the layer is drawn on its own, with the corner of its bounds at the context's origin.
void drawTree(const CGContextRef& c, const std::shared_ptr<CALayer>& model, bool placed, double now) {
    if (!model) return;
    // A hidden layer is not drawn until it shows.
    if (model->isHidden() && model->runningAnimations().empty()) return;
    // Contents are brought up to date before the presentation layer is fetched, so that it can
    // carry them.
    model->displayIfNeeded();
    std::shared_ptr<CALayer> presentation;
    const CALayer* look = model.get();
    if (!model->runningAnimations().empty()) {
        presentation = model->presentationLayer();
        look = presentation.get();
    }
    // A hidden model with animations gets this far, because an animation may be showing it. The
    // presentation has the last word.
    if (look->isHidden()) return;
    double opacity = std::clamp<double>(look->opacity(), 0, 1);
    // Written as a negation so that a NaN opacity, which passes through the clamp, ends here as
    // well.
    if (!(opacity > 0)) return;

    CGContextSaveGState(c);
    if (placed) {
        if (!look->isDoubleSided() && facesAway(look->transform())) {
            CGContextRestoreGState(c);
            return;
        }
        const CGAffineTransform m = placement(*look);
        // A map that is not finite or has no area would put the cairo context into an error state
        // and stop all later drawing. Each early return from here on must undo the save above.
        if (!finiteTransform(m) || std::fabs(determinant(m)) < 1e-12) {
            CGContextRestoreGState(c);
            return;
        }
        CGContextConcatCTM(c, m);
    } else {
        CGContextTranslateCTM(c, -look->bounds().origin.x, -look->bounds().origin.y);
    }
    // Applied after the placement, so the transition moves the layer within its own coordinates.
    // Its alpha multiplies the layer's: 0.5 and 0.4 give 0.2.
    if (auto transition = transitionLook(*model, look->bounds(), now)) {
        opacity *= transition->alpha;
        if (finiteTransform(transition->transform) && std::fabs(determinant(transition->transform)) > 1e-9) {
            CGContextConcatCTM(c, transition->transform);
        } else {
            opacity = 0;  // edge-on
        }
        if (!(opacity > 0)) {
            CGContextRestoreGState(c);
            return;
        }
    }

    // A layer drawn in part draws what this context shows of it (a snapshot may show more
    // than the screen did).
    if ((model->drawsPartOnly() || model->drawsFromTiles()) && model->displayCovering(CGContextGetClipBoundingBox(c)) &&
        presentation) {
        // displayCovering may have redrawn the contents, and the presentation taken earlier would
        // still show the old ones.
        presentation = model->presentationLayer();
        look = presentation.get();
    }

    const auto& shadowColor = look->shadowColor();
    // The colour's alpha and the shadow opacity multiply: 0.5 and 0.4 give 0.2. A missing colour
    // means no shadow.
    const double shadowAlpha = shadowColor ? CGColorGetAlpha(shadowColor) * std::clamp<double>(look->shadowOpacity(), 0, 1) : 0;
    // Absurd offsets and spreads are bounded by the drawing context itself.
    const CGSize shadowOffset = look->shadowOffset();
    const bool shadow = shadowAlpha > 0;
    const CGPathRef& shadowPath = look->shadowPath();
    const bool shadowFromContent = shadow && !shadowPath;
    CGColorRef shadowTint = shadow ? CGColorCreateCopyWithAlpha(shadowColor, shadowAlpha) : nullptr;
    const CGFloat blur = 2 * std::max<CGFloat>(0, look->shadowRadius());
    const auto& mask = model->mask();

    // Shadow and alpha have to be set before the transparency layer begins, since they apply to
    // the finished group as a whole. Set inside it, they would act on each part, so overlapping
    // sublayers would show through each other and cast separate shadows.
    if (shadowFromContent) CGContextSetShadowWithColor(c, shadowOffset, blur, shadowTint);
    if (opacity < 1) CGContextSetAlpha(c, opacity);
    // A mask needs the group even at full opacity, because applyMask erases within the current
    // target.
    const bool group = opacity < 1 || shadowFromContent || mask;
    if (group) CGContextBeginTransparencyLayer(c, nullptr);
    if (shadow && shadowPath) {
        // The shadow of the given shape, under everything the layer draws.
        CGContextSaveGState(c);
        // The path is filled inside the group, so the layer's opacity and mask affect this shadow
        // too. The nested save keeps the shadow setting away from the body drawn next.
        CGContextSetShadowWithColor(c, shadowOffset, blur, shadowTint);
        CGContextSetFillColorWithColor(c, shadowTint);
        CGContextBeginPath(c);
        CGContextAddPath(c, shadowPath);
        CGContextFillPath(c);
        CGContextRestoreGState(c);
    }
    drawBody(c, *look, *model, now);
    // The mask comes last within the group, after the sublayers and the border, so it cuts them
    // all.
    if (mask) applyMask(c, mask, now);
    if (group) CGContextEndTransparencyLayer(c);
    CGContextRestoreGState(c);
}

// Searches the layer, its sublayers and its mask, and stops at the first record still running.
// Hidden layers are searched like the others.
bool layerAnimates(const CALayer& layer) {
    for (const auto& record : layer.runningAnimations()) {
        if (!record->stopped) return true;
    }
    for (const auto& sub : layer.sublayers()) {
        if (layerAnimates(*sub)) return true;
    }
    return layer.mask() && layerAnimates(*layer.mask());
}

// The variable exists for its initialiser, which registers the hook during static initialisation,
// and is not read afterwards.
[[maybe_unused]] const bool installedAtBoot = registerBootHook("Renderer.install", 0, [] { Renderer::install(); });

}  // namespace

// Does not commit pending view changes; viewImage and renderScreen do that before they draw. The
// save and restore hand the context back with its state as it was.
void Renderer::renderLayer(const std::shared_ptr<CALayer>& layer, const CGContextRef& context) {
    if (!layer || !context) return;
    CGContextSaveGState(context);
    drawTree(context, layer, false, CACurrentMediaTime());
    CGContextRestoreGState(context);
}

void Renderer::renderScreen(const CGContextRef& context) {
    if (!context) return;
    install();
    LayerTiles::beginFrame();
    // Pending view changes are committed before the windows are listed and the time is read, so
    // this frame already shows them.
    if (viewCommitRequested()) commitViewTree();
    const double now = CACurrentMediaTime();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    CGContextSaveGState(context);
    CGContextSetRGBFillColor(context, 0, 0, 0, 1);
    CGContextFillRect(context, screen);
    // The status bar lies over the app's windows and under those above its level (banners).
    const auto windows = UIWindow::visibleWindows();
    // The list is fetched once and split by level in two passes, so a window falls into exactly
    // one of them. The menu bubble lies between the passes, over ordinary windows and beneath the
    // status bar and the banners.
    for (const auto& window : windows) {
        if (window->windowLevel() <= UIWindowLevelStatusBar) drawTree(context, window->layer(), true, now);
    }
    drawMenuBubble(context);
    drawStatusBar(context, screen);
    for (const auto& window : windows) {
        if (window->windowLevel() > UIWindowLevelStatusBar) drawTree(context, window->layer(), true, now);
    }
    CGContextRestoreGState(context);
}

CGImageRef Renderer::screenImage(CGFloat scale) {
    auto screen = UIScreen::mainScreen();
    // A scale of zero or less means the screen's own. At scale 2 a 375 point wide screen gives 750
    // pixels.
    auto context = makeImageContext(screen->bounds().size, true, scale > 0 ? scale : screen->scale());
    if (!context) return nullptr;
    renderScreen(context);
    return finishedContextImage(std::move(context));
}

// The image has the size of the view's bounds. Going through renderLayer leaves out the view's
// position and transform, but its opacity still counts.
CGImageRef Renderer::viewImage(const std::shared_ptr<UIView>& view, CGFloat scale) {
    if (!view) return nullptr;
    install();
    if (viewCommitRequested()) commitViewTree();
    auto context = makeImageContext(view->bounds().size, false, scale > 0 ? scale : UIScreen::mainScreen()->scale());
    if (!context) return nullptr;
    renderLayer(view->layer(), context);
    return finishedContextImage(std::move(context));
}

void Renderer::install() {
    // A renderer already set is kept, so install can be called before each rendering without
    // replacing it.
    if (!hasLayerRenderer()) setLayerRenderer(&Renderer::renderLayer);
}

// Returns null on success. The codes 1, 2 and 3 tell a missing image, a failed encoding and a
// failed write apart.
std::shared_ptr<NSError> writePNGFile(const CGImageRef& image, const std::string& path) {
    if (!image) return NSError::errorWithDomain("KeloHost", 1, "no image to write to " + path);
    auto png = encodePNG(image, PNGCompression::Fast);
    if (!png) return NSError::errorWithDomain("KeloHost", 2, "could not encode " + path);
    if (!png->writeToFile(path, true)) return NSError::errorWithDomain("KeloHost", 3, "could not write " + path);
    return nullptr;
}

bool screenHasRunningAnimations() {
    for (const auto& window : UIWindow::visibleWindows()) {
        if (layerAnimates(*window->layer())) return true;
    }
    return false;
}

}  // namespace platform
