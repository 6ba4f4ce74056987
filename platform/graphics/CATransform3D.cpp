/*
 * Builds, combines, inverts and projects 4x4 transforms with functions that keep no state and
 * return new values. The makers start from a default-constructed identity and set only the entries
 * that differ. Concat and Invert work on a flat array in which row r, column c sits at r * 4 + c,
 * converting on the way in and out. Translate, Scale and Rotate put a freshly made matrix on the
 * left of Concat, so it acts on a point before the existing transform does.
 */
#include "platform/graphics/CATransform3D.h"

#include <array>
#include <cmath>

namespace {

using Matrix = std::array<CGFloat, 16>;

// The order here must mirror fromArray: m23, for instance, is index 6 in both.
Matrix toArray(const CATransform3D& t) {
    return {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24,
            t.m31, t.m32, t.m33, t.m34, t.m41, t.m42, t.m43, t.m44};
}

CATransform3D fromArray(const Matrix& m) {
    return {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]};
}

}  // namespace

// Compares exactly, without tolerance: a full turn about z leaves a tiny nonzero sine and does not
// count as the identity.
bool CATransform3DIsIdentity(const CATransform3D& t) { return t == CATransform3DIdentity; }

CATransform3D CATransform3DMakeTranslation(CGFloat tx, CGFloat ty, CGFloat tz) {
    CATransform3D t;
    t.m41 = tx;
    t.m42 = ty;
    t.m43 = tz;
    return t;
}

CATransform3D CATransform3DMakeScale(CGFloat sx, CGFloat sy, CGFloat sz) {
    CATransform3D t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

CATransform3D CATransform3DMakeRotation(CGFloat angle, CGFloat x, CGFloat y, CGFloat z) {
    CGFloat len = std::sqrt(x * x + y * y + z * z);
    if (len == 0 || !std::isfinite(len)) return CATransform3DIdentity;
    x /= len;
    y /= len;
    z /= len;
    // Axis-angle formula, which needs the unit axis made above. For a quarter turn about z, c = 0,
    // s = 1 and k = 1, so m12 = 1 and m21 = -1, and the point (1, 0) goes to (0, 1).
    CGFloat c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    CATransform3D t;
    t.m11 = k * x * x + c;
    t.m12 = k * x * y + s * z;
    t.m13 = k * x * z - s * y;
    t.m21 = k * x * y - s * z;
    t.m22 = k * y * y + c;
    t.m23 = k * y * z + s * x;
    t.m31 = k * x * z + s * y;
    t.m32 = k * y * z - s * x;
    t.m33 = k * z * z + c;
    return t;
}

CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b) {
    Matrix x = toArray(a), y = toArray(b), r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            CGFloat sum = 0;
            for (int k = 0; k < 4; ++k) sum += x[i * 4 + k] * y[k * 4 + j];
            r[i * 4 + j] = sum;
        }
    }
    return fromArray(r);
}

// The offset passes through t: moving by 10 under a scale of 2 gives m41 = 20.
CATransform3D CATransform3DTranslate(const CATransform3D& t, CGFloat tx, CGFloat ty, CGFloat tz) {
    return CATransform3DConcat(CATransform3DMakeTranslation(tx, ty, tz), t);
}

CATransform3D CATransform3DScale(const CATransform3D& t, CGFloat sx, CGFloat sy, CGFloat sz) {
    return CATransform3DConcat(CATransform3DMakeScale(sx, sy, sz), t);
}

CATransform3D CATransform3DRotate(const CATransform3D& t, CGFloat angle, CGFloat x, CGFloat y, CGFloat z) {
    CGFloat len = std::sqrt(x * x + y * y + z * z);
    // Repeats the maker's axis test so that an unusable axis returns t exactly, without a
    // multiplication.
    if (len == 0 || !std::isfinite(len)) return t;
    return CATransform3DConcat(CATransform3DMakeRotation(angle, x, y, z), t);
}

// Every row operation is applied to both a and inv; once a has become the identity, inv holds the
// inverse. For x scaled by 2 and then moved by 10, the result has m11 = 0.5 and m41 = -5.
CATransform3D CATransform3DInvert(const CATransform3D& t) {
    // Gauss-Jordan elimination with partial pivoting.
    Matrix a = toArray(t);
    Matrix inv{};
    for (int i = 0; i < 4; ++i) inv[i * 4 + i] = 1;
    for (int col = 0; col < 4; ++col) {
        // Taking the largest entry limits rounding error and copes with a zero on the diagonal, as
        // in a quarter turn.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r) {
            if (std::fabs(a[r * 4 + col]) > std::fabs(a[pivot * 4 + col])) pivot = r;
        }
        CGFloat p = a[pivot * 4 + col];
        // The pivot is the largest candidate, so zero means no remaining row can fill this column:
        // the matrix is singular.
        if (p == 0 || !std::isfinite(p)) return t;
        if (pivot != col) {
            for (int k = 0; k < 4; ++k) {
                std::swap(a[pivot * 4 + k], a[col * 4 + k]);
                std::swap(inv[pivot * 4 + k], inv[col * 4 + k]);
            }
        }
        for (int k = 0; k < 4; ++k) {
            a[col * 4 + k] /= p;
            inv[col * 4 + k] /= p;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            // Saved first, because the loop below overwrites this entry when k reaches col. Rows
            // above the pivot are cleared too, so no back substitution is needed.
            CGFloat f = a[r * 4 + col];
            if (f == 0) continue;
            for (int k = 0; k < 4; ++k) {
                a[r * 4 + k] -= f * a[col * 4 + k];
                inv[r * 4 + k] -= f * inv[col * 4 + k];
            }
        }
    }
    return fromArray(inv);
}

CATransform3D CATransform3DMakeAffineTransform(const CGAffineTransform& m) {
    CATransform3D t;
    t.m11 = m.a;
    t.m12 = m.b;
    t.m21 = m.c;
    t.m22 = m.d;
    t.m41 = m.tx;
    t.m42 = m.ty;
    return t;
}

bool CATransform3DIsAffine(const CATransform3D& t) {
    return t.m13 == 0 && t.m14 == 0 && t.m23 == 0 && t.m24 == 0 && t.m31 == 0 && t.m32 == 0 && t.m33 == 1 &&
           t.m34 == 0 && t.m43 == 0 && t.m44 == 1;
}

// Drops the other ten entries, so nothing is lost only when CATransform3DIsAffine holds.
CGAffineTransform CATransform3DGetAffineTransform(const CATransform3D& t) {
    return {t.m11, t.m12, t.m21, t.m22, t.m41, t.m42};
}

namespace platform {

// With z = 0 the third row adds nothing. If m14 is 0.01 in an otherwise identity matrix, (100, 0)
// gets w = 2 and lands at (50, 0).
CGPoint projectPoint(const CATransform3D& t, CGPoint p) {
    CGFloat x = p.x * t.m11 + p.y * t.m21 + t.m41;
    CGFloat y = p.x * t.m12 + p.y * t.m22 + t.m42;
    CGFloat w = p.x * t.m14 + p.y * t.m24 + t.m44;
    // No finite projection exists here, so the undivided coordinates are returned instead of
    // dividing by zero.
    if (w == 0) return {x, y};
    return {x / w, y / w};
}

}  // namespace platform
