/*
 * Turns public Values into typed AnimValues and back, and blends, adds and subtracts them by kind.
 * Data comes in through animValueFromValue, passes through interpolate, addValues or
 * subtractValues, and leaves through valueFromAnimValue; nothing is kept between calls. Each
 * arithmetic function picks its branch from the kind the variant holds, so the order of its tests
 * decides what mixed kinds do. Affine transforms go through decomposeAffine and composeAffine, so
 * that a blend of two rotations is itself a rotation.
 */
#include "platform/uikit/view/AnimationValue.h"

#include <cmath>

#include "platform/graphics/UIBezierPath.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/view/NSValue.h"

namespace platform {

double AnimValue::number(double fallback) const {
    if (auto* d = get<double>()) return *d;
    return fallback;
}

// A size reads as a point and a number fills both components, which lets addValues and
// subtractValues mix kinds: 3 + (1, 2) becomes (4, 5). A rectangle or an empty value gives the
// fallback.
CGPoint AnimValue::point(CGPoint fallback) const {
    if (auto* p = get<CGPoint>()) return *p;
    if (auto* s = get<CGSize>()) return {s->width, s->height};
    if (auto* d = get<double>()) return {*d, *d};
    return fallback;
}

CGSize AnimValue::size(CGSize fallback) const {
    if (auto* s = get<CGSize>()) return *s;
    if (auto* p = get<CGPoint>()) return {p->x, p->y};
    if (auto* d = get<double>()) return {*d, *d};
    return fallback;
}

CGRect AnimValue::rect(const CGRect& fallback) const {
    if (auto* r = get<CGRect>()) return *r;
    return fallback;
}

CATransform3D AnimValue::transform(const CATransform3D& fallback) const {
    if (auto* t = get<CATransform3D>()) return *t;
    return fallback;
}

CGColorRef AnimValue::color() const {
    if (auto* c = get<CGColorRef>()) return *c;
    return nullptr;
}

CGPathRef AnimValue::path() const {
    if (auto* p = get<CGPathRef>()) return *p;
    return nullptr;
}

AnimValue::Object AnimValue::object() const {
    if (auto* o = get<Object>()) return *o;
    return nullptr;
}

bool operator==(const AnimValue& a, const AnimValue& b) {
    // Different kinds are unequal even where they would blend: the number 2 is not the point (2,
    // 2). The check also guarantees that the b.get calls below find the same kind as a and do not
    // return null.
    if (a.v_.index() != b.v_.index()) return false;
    // Colours and paths compare by content. The variant's own comparison, used for the rest, would
    // compare their pointers, as it does for plain objects.
    if (auto* c = a.get<CGColorRef>()) return CGColorEqualToColor(*c, *b.get<CGColorRef>());
    if (auto* p = a.get<CGPathRef>()) return CGPathEqualToPath(*p, *b.get<CGPathRef>());
    return a.v_ == b.v_;
}

AnimValue animValueFromValue(const Value& value) {
    if (value.isNumber()) return value.doubleValue();
    auto obj = value.object();
    if (!obj) return {};
    if (auto v = std::dynamic_pointer_cast<NSValue>(obj)) {
        return std::visit(
            [](const auto& x) -> AnimValue {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, CGPoint> || std::is_same_v<T, CGSize> || std::is_same_v<T, CGRect> ||
                              std::is_same_v<T, CATransform3D>) {
                    return x;
                } else if constexpr (std::is_same_v<T, CGAffineTransform>) {
                    // Widened to 3-D so that both sorts of transform share one kind and can blend
                    // with each other.
                    return CATransform3DMakeAffineTransform(x);
                } else if constexpr (std::is_same_v<T, CGVector>) {
                    // A vector becomes a point, so it comes back from valueFromAnimValue as a
                    // point and not as a vector.
                    return CGPoint{x.dx, x.dy};
                } else {
                    return AnimValue();
                }
            },
            v->storage());
    }
    // UIColor and UIBezierPath are unwrapped before the general case below; held as plain objects
    // they would only switch halfway instead of blending. They come back as CGColor and CGPath.
    if (auto c = std::dynamic_pointer_cast<UIColor>(obj)) return c->CGColor();
    if (auto c = std::dynamic_pointer_cast<CGColor>(obj)) return CGColorRef(c);
    if (auto p = std::dynamic_pointer_cast<UIBezierPath>(obj)) return CGPathRef(p->CGPath());
    if (auto p = std::dynamic_pointer_cast<CGPath>(obj)) return CGPathRef(p);
    return AnimValue(obj);
}

Value valueFromAnimValue(const AnimValue& value) {
    return std::visit(
        [](const auto& x) -> Value {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return Value();
            } else if constexpr (std::is_same_v<T, double>) {
                return Value(x);
            } else if constexpr (std::is_same_v<T, CGPoint> || std::is_same_v<T, CGSize> ||
                                 std::is_same_v<T, CGRect> || std::is_same_v<T, CATransform3D>) {
                return Value(alloc<NSValue>(x));
            } else if constexpr (std::is_same_v<T, CGPathRef>) {
                // The variant holds the path as const while a Value takes a mutable object. The
                // cast shares the path and does not copy it.
                return Value(std::const_pointer_cast<CGPath>(x));
            } else {
                return Value(x);
            }
        },
        value.storage());
}

// Reads the scale and angle from the first column (a, b), then turns the second column back by
// that angle to get shear and sy. sx is a length and so not negative; a mirror shows up in sy. For
// a = -1, d = 1 the rotation is pi, sx is 1 and sy is -1.
AffineParts decomposeAffine(const CGAffineTransform& t) {
    AffineParts p;
    p.tx = t.tx;
    p.ty = t.ty;
    p.sx = std::hypot(t.a, t.b);
    // A zero first column has no direction to read an angle from, so sy takes the length of the
    // second column and the rest is zero.
    if (p.sx == 0) {
        p.sy = std::hypot(t.c, t.d);
        p.rotation = 0;
        p.shear = 0;
        return p;
    }
    p.rotation = std::atan2(t.b, t.a);
    const double cs = std::cos(p.rotation), sn = std::sin(p.rotation);
    p.shear = t.c * cs + t.d * sn;
    p.sy = -t.c * sn + t.d * cs;
    return p;
}

CGAffineTransform composeAffine(const AffineParts& p) {
    const double cs = std::cos(p.rotation), sn = std::sin(p.rotation);
    CGAffineTransform t;
    t.a = cs * p.sx;
    t.b = sn * p.sx;
    t.c = cs * p.shear - sn * p.sy;
    t.d = sn * p.shear + cs * p.sy;
    t.tx = p.tx;
    t.ty = p.ty;
    return t;
}

namespace {

// t outside 0...1 extrapolates: from 50 to 150 at t = 1.1 gives 160, the overshoot of a spring.
double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Blending entries directly would shrink a turning layer: halfway between no turn and a half turn,
// 1 and -1 average to 0. Blending the parts keeps the scale at 1 throughout.
CATransform3D lerpTransform(const CATransform3D& a, const CATransform3D& b, double t) {
    if (CATransform3DIsAffine(a) && CATransform3DIsAffine(b)) {
        AffineParts pa = decomposeAffine(CATransform3DGetAffineTransform(a));
        AffineParts pb = decomposeAffine(CATransform3DGetAffineTransform(b));
        // Turn the short way round.
        double dr = pb.rotation - pa.rotation;
        // Both angles come from atan2, so they differ by at most a full turn and one correction is
        // enough. From 170 to -170 degrees the difference is -340, the target becomes 190 and the
        // middle is 180.
        if (dr > M_PI) pb.rotation -= 2 * M_PI;
        if (dr < -M_PI) pb.rotation += 2 * M_PI;
        AffineParts p{lerp(pa.tx, pb.tx, t),         lerp(pa.ty, pb.ty, t), lerp(pa.rotation, pb.rotation, t),
                      lerp(pa.sx, pb.sx, t),         lerp(pa.sy, pb.sy, t), lerp(pa.shear, pb.shear, t)};
        return CATransform3DMakeAffineTransform(composeAffine(p));
    }
    // Walks the sixteen entries as one array, which relies on m11 to m44 lying next to each other
    // as doubles.
    const double* pa = &a.m11;
    const double* pb = &b.m11;
    CATransform3D r;
    double* pr = &r.m11;
    for (int i = 0; i < 16; ++i) pr[i] = lerp(pa[i], pb[i], t);
    return r;
}

CGPathRef lerpPath(const CGPathRef& a, const CGPathRef& b, double t) {
    if (!a || !b) return t < 0.5 ? a : b;
    const auto& ea = a->elements();
    const auto& eb = b->elements();
    if (ea.size() != eb.size()) return t < 0.5 ? a : b;
    for (std::size_t i = 0; i < ea.size(); ++i) {
        // Checked for the whole path before building, because the loop below reads the points of
        // both paths by the type of the first.
        if (ea[i].type != eb[i].type) return t < 0.5 ? a : b;
    }
    auto out = CGPathCreateMutable();
    for (std::size_t i = 0; i < ea.size(); ++i) {
        auto pt = [&](int k) { return CGPoint{lerp(ea[i].points[k].x, eb[i].points[k].x, t),
                                              lerp(ea[i].points[k].y, eb[i].points[k].y, t)}; };
        switch (ea[i].type) {
            case kCGPathElementMoveToPoint: out->moveTo(pt(0)); break;
            case kCGPathElementAddLineToPoint: out->lineTo(pt(0)); break;
            case kCGPathElementAddQuadCurveToPoint: out->quadTo(pt(0), pt(1)); break;
            case kCGPathElementAddCurveToPoint: out->curveTo(pt(0), pt(1), pt(2)); break;
            case kCGPathElementCloseSubpath: out->close(); break;
        }
    }
    return out;
}

}  // namespace

AnimValue interpolate(const AnimValue& a, const AnimValue& b, double t) {
    // Lifting the number makes the kinds equal, so the inner call skips this block: 1 to (2, 3) at
    // 0.5 gives (1.5, 2). A point against a size is not lifted and switches halfway.
    if (a.storage().index() != b.storage().index()) {
        // A number against a point or size (a scale of 1 to (2, 3)) blends as both.
        if (a.get<double>() && b.get<CGPoint>()) return interpolate(AnimValue(a.point()), b, t);
        if (a.get<CGPoint>() && b.get<double>()) return interpolate(a, AnimValue(b.point()), t);
        if (a.get<double>() && b.get<CGSize>()) return interpolate(AnimValue(a.size()), b, t);
        if (a.get<CGSize>() && b.get<double>()) return interpolate(a, AnimValue(b.size()), t);
        return t < 0.5 ? a : b;
    }
    if (auto* x = a.get<double>()) return lerp(*x, *b.get<double>(), t);
    if (auto* x = a.get<CGPoint>()) {
        auto y = *b.get<CGPoint>();
        return CGPoint{lerp(x->x, y.x, t), lerp(x->y, y.y, t)};
    }
    if (auto* x = a.get<CGSize>()) {
        auto y = *b.get<CGSize>();
        return CGSize{lerp(x->width, y.width, t), lerp(x->height, y.height, t)};
    }
    if (auto* x = a.get<CGRect>()) {
        auto y = *b.get<CGRect>();
        return CGRectMake(lerp(x->origin.x, y.origin.x, t), lerp(x->origin.y, y.origin.y, t),
                          lerp(x->size.width, y.size.width, t), lerp(x->size.height, y.size.height, t));
    }
    if (auto* x = a.get<CATransform3D>()) return lerpTransform(*x, *b.get<CATransform3D>(), t);
    if (auto* x = a.get<CGColorRef>()) {
        // The result is an RGB colour whatever the inputs were. Channels are clamped because a
        // spring's t may pass 1, which geometry can follow but a colour cannot.
        auto ca = rgbaOfColor(*x), cb = rgbaOfColor(*b.get<CGColorRef>());
        return CGColorCreateGenericRGB(clampUnit(lerp(ca.r, cb.r, t)), clampUnit(lerp(ca.g, cb.g, t)),
                                       clampUnit(lerp(ca.b, cb.b, t)), clampUnit(lerp(ca.a, cb.a, t)));
    }
    if (auto* x = a.get<CGPathRef>()) return lerpPath(*x, *b.get<CGPathRef>(), t);
    return t < 0.5 ? a : b;
}

AnimValue addValues(const AnimValue& a, const AnimValue& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (auto* x = a.get<double>()) {
        if (auto* y = b.get<double>()) return *x + *y;
    }
    // Tested before sizes, so a point with a size gives a point. Two numbers have already returned
    // above.
    if (a.get<CGPoint>() || b.get<CGPoint>()) {
        auto x = a.point(), y = b.point();
        return CGPoint{x.x + y.x, x.y + y.y};
    }
    if (a.get<CGSize>() || b.get<CGSize>()) {
        auto x = a.size(), y = b.size();
        return CGSize{x.width + y.width, x.height + y.height};
    }
    if (auto* x = a.get<CGRect>()) {
        if (auto* y = b.get<CGRect>()) {
            return CGRectMake(x->origin.x + y->origin.x, x->origin.y + y->origin.y, x->size.width + y->size.width,
                              x->size.height + y->size.height);
        }
    }
    if (auto* x = a.get<CATransform3D>()) {
        // Concatenation applies its first argument first, so b acts before a and swapping the
        // arguments changes the result.
        if (auto* y = b.get<CATransform3D>()) return CATransform3DConcat(*y, *x);
    }
    return b;
}

AnimValue subtractValues(const AnimValue& b, const AnimValue& a) {
    if (a.empty()) return b;
    if (auto* y = b.get<double>()) {
        if (auto* x = a.get<double>()) return *y - *x;
    }
    if (b.get<CGPoint>() || a.get<CGPoint>()) {
        auto x = a.point(), y = b.point();
        return CGPoint{y.x - x.x, y.y - x.y};
    }
    if (b.get<CGSize>() || a.get<CGSize>()) {
        auto x = a.size(), y = b.size();
        return CGSize{y.width - x.width, y.height - x.height};
    }
    if (auto* y = b.get<CGRect>()) {
        if (auto* x = a.get<CGRect>()) {
            return CGRectMake(y->origin.x - x->origin.x, y->origin.y - x->origin.y, y->size.width - x->size.width,
                              y->size.height - x->size.height);
        }
    }
    if (auto* y = b.get<CATransform3D>()) {
        // Fits the order in addValues: with an invertible a, addValues(difference, a) concatenates
        // a, its inverse and b, which is b again. Adding them the other way round need not give b.
        if (auto* x = a.get<CATransform3D>()) return CATransform3DConcat(CATransform3DInvert(*x), *y);
    }
    return b;
}

}  // namespace platform
