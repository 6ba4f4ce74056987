#pragma once
// 2-D affine transforms. A point (x, y) maps to (a x + c y + tx, b x + d y + ty);
// CGAffineTransformConcat(t1, t2) applies t1 first, then t2. Translate/Scale/Rotate(t, ...)
// apply the new operation first, then t (so a chain reads as nested coordinate systems).

#include <string>

#include "platform/graphics/CGGeometry.h"

struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    friend bool operator==(const CGAffineTransform&, const CGAffineTransform&) = default;
};

inline constexpr CGAffineTransform CGAffineTransformIdentity{};

constexpr CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty) {
    return {a, b, c, d, tx, ty};
}
constexpr CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }
constexpr CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle);

CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2);
CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, CGFloat tx, CGFloat ty);
CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, CGFloat sx, CGFloat sy);
CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, CGFloat angle);
// The inverse; a transform that cannot be inverted is returned unchanged.
CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t);

bool CGAffineTransformIsIdentity(const CGAffineTransform& t);
inline bool CGAffineTransformEqualToTransform(const CGAffineTransform& t1, const CGAffineTransform& t2) {
    return t1 == t2;
}

CGPoint CGPointApplyAffineTransform(CGPoint p, const CGAffineTransform& t);
// The linear part only: (a w + c h, b w + d h).
CGSize CGSizeApplyAffineTransform(CGSize s, const CGAffineTransform& t);
// The bounding box of the transformed corners; CGRectNull stays null.
CGRect CGRectApplyAffineTransform(const CGRect& r, const CGAffineTransform& t);

// "[a, b, c, d, tx, ty]".
std::string NSStringFromCGAffineTransform(const CGAffineTransform& t);

namespace platform {
// The determinant a d - b c.
CGFloat determinant(const CGAffineTransform& t);
}  // namespace platform
