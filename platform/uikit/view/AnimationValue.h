#pragma once
// The values animations move between: numbers, points, sizes, rectangles, 3-D transforms,
// colours, paths and any other object (images), with the arithmetic the animation engine
// needs. Public animation properties (fromValue, values, ...) are Values holding numbers or
// objects (NSValue, UIColor, CGColor, CGPath, UIBezierPath, images); they are read into this
// form once.

#include <memory>
#include <variant>

#include "platform/foundation/values/Value.h"
#include "platform/graphics/CATransform3D.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGPath.h"

namespace platform {

class AnimValue {
public:
    using Object = std::shared_ptr<NSObject>;
    using Storage =
        std::variant<std::monostate, double, CGPoint, CGSize, CGRect, CATransform3D, CGColorRef, CGPathRef, Object>;

    AnimValue() = default;
    AnimValue(double v) : v_(v) {}
    AnimValue(CGPoint v) : v_(v) {}
    AnimValue(CGSize v) : v_(v) {}
    AnimValue(const CGRect& v) : v_(v) {}
    AnimValue(const CATransform3D& v) : v_(v) {}
    AnimValue(CGColorRef v) : v_(std::move(v)) {}
    AnimValue(CGPathRef v) : v_(std::move(v)) {}
    AnimValue(Object v) : v_(std::move(v)) {}

    bool empty() const { return std::holds_alternative<std::monostate>(v_); }
    template <class T>
    const T* get() const {
        return std::get_if<T>(&v_);
    }
    const Storage& storage() const { return v_; }

    // Typed reads with a fallback for other kinds. A CGColor reads back as itself, a number
    // as a one-component point/size where that helps (a scale of 2 as (2, 2)).
    double number(double fallback = 0) const;
    CGPoint point(CGPoint fallback = {}) const;
    CGSize size(CGSize fallback = {}) const;
    CGRect rect(const CGRect& fallback = {}) const;
    CATransform3D transform(const CATransform3D& fallback = CATransform3DIdentity) const;
    CGColorRef color() const;
    CGPathRef path() const;
    Object object() const;

    friend bool operator==(const AnimValue& a, const AnimValue& b);

private:
    Storage v_;
};

// From a public Value: numbers, NSValue geometry, UIColor/CGColor, CGPath/UIBezierPath,
// other objects as they are; nil gives an empty value.
AnimValue animValueFromValue(const Value& value);
// Back to a public Value (points and the like as NSValue, colours as CGColor).
Value valueFromAnimValue(const AnimValue& value);

// a + (b - a) * t, per kind: numbers and geometry linearly (t may leave 0...1 for springs),
// affine transforms by their translation, rotation, scale and shear, other transforms entry by
// entry, colours in RGBA, paths point by point when they have the same elements. Values that
// cannot be blended (objects, mismatched kinds and paths) switch halfway.
AnimValue interpolate(const AnimValue& a, const AnimValue& b, double t);
// a + b and b - a, for by-values, cumulative repeats and additive animations (transforms
// concatenate; empty counts as zero; other kinds give b).
AnimValue addValues(const AnimValue& a, const AnimValue& b);
AnimValue subtractValues(const AnimValue& b, const AnimValue& a);

// A 2-D transform as translation, rotation (radians), scale and shear (x' = R * [[sx, shear],
// [0, sy]] * x + t), and back.
struct AffineParts {
    CGFloat tx = 0, ty = 0, rotation = 0, sx = 1, sy = 1, shear = 0;
};
AffineParts decomposeAffine(const CGAffineTransform& t);
CGAffineTransform composeAffine(const AffineParts& p);

}  // namespace platform
