/*
 * Builds, combines and inverts 2-D affine transforms and carries points, sizes and rectangles
 * through them. The matrix product is written once, in the concat function; translate, scale and
 * rotate build a small transform and pass it there as the first argument, which makes it act
 * before t. Nothing here keeps state: results come back as new values and the arguments are left
 * alone.
 */
#include "platform/graphics/CGAffineTransform.h"

#include <algorithm>
#include <cmath>

CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle) {
    CGFloat c = std::cos(angle), s = std::sin(angle);
    return {c, s, -s, c, 0, 0};
}

CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2) {
    // The product for row vectors: t1's offset passes through t2's linear part before t2's own
    // offset is added. Translating by (10, 0) and then scaling by (2, 3) gives tx = 10 * 2 = 20.
    return {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,           t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, CGFloat tx, CGFloat ty) {
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}

CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, CGFloat sx, CGFloat sy) {
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}

CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, CGFloat angle) {
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}

namespace platform {
CGFloat determinant(const CGAffineTransform& t) { return t.a * t.d - t.b * t.c; }
}  // namespace platform

CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t) {
    CGFloat det = platform::determinant(t);
    // A zero, infinite or NaN determinant hands back the input, so callers cannot tell failure
    // from the result alone.
    if (det == 0 || !std::isfinite(det)) return t;
    CGFloat a = t.d / det, b = -t.b / det, c = -t.c / det, d = t.a / det;
    // The offset is undone after the linear part, so it goes through the inverse and is negated:
    // scale 2 with tx 10 gives a = 0.5 and tx = -5.
    return {a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}

// Exact comparison with no tolerance, so rounding left by a round trip makes this false.
bool CGAffineTransformIsIdentity(const CGAffineTransform& t) { return t == CGAffineTransformIdentity; }

CGPoint CGPointApplyAffineTransform(CGPoint p, const CGAffineTransform& t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

CGSize CGSizeApplyAffineTransform(CGSize s, const CGAffineTransform& t) {
    return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}

CGRect CGRectApplyAffineTransform(const CGRect& r, const CGAffineTransform& t) {
    if (CGRectIsNull(r)) return CGRectNull;
    CGRect s = CGRectStandardize(r);
    CGPoint corners[4] = {
        CGPointApplyAffineTransform(s.origin, t),
        CGPointApplyAffineTransform({s.origin.x + s.size.width, s.origin.y}, t),
        CGPointApplyAffineTransform({s.origin.x, s.origin.y + s.size.height}, t),
        CGPointApplyAffineTransform({s.origin.x + s.size.width, s.origin.y + s.size.height}, t),
    };
    // Seeding from a real corner rather than zero keeps the origin out of boxes that do not
    // contain it.
    CGFloat x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const CGPoint& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

std::string NSStringFromCGAffineTransform(const CGAffineTransform& t) {
    using platform::formatCGFloat;
    return "[" + formatCGFloat(t.a) + ", " + formatCGFloat(t.b) + ", " + formatCGFloat(t.c) + ", " +
           formatCGFloat(t.d) + ", " + formatCGFloat(t.tx) + ", " + formatCGFloat(t.ty) + "]";
}
