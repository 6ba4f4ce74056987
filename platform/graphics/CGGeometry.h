#pragma once
// Points, sizes, vectors and rectangles in points (CGFloat is double).
//
// Rectangle functions follow the usual conventions: a rectangle with a negative width or
// height is first standardised (origin moved to the minimum corner) wherever a result depends
// on its edges; CGRectNull (an infinite origin) is the "no rectangle" value that intersections
// of disjoint rectangles give and that unions ignore.

#include <cmath>
#include <string>
#include <string_view>

using CGFloat = double;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
    friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGVector {
    CGFloat dx = 0;
    CGFloat dy = 0;
    friend bool operator==(const CGVector&, const CGVector&) = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    friend bool operator==(const CGRect&, const CGRect&) = default;
};

enum CGRectEdge { CGRectMinXEdge, CGRectMinYEdge, CGRectMaxXEdge, CGRectMaxYEdge };

// A coordinate or length from outside (a delegate, a server value): NaN and infinities count as 0.
inline CGFloat CGFloatFiniteOrZero(CGFloat v) { return std::isfinite(v) ? v : 0; }

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};
extern const CGRect CGRectNull;
extern const CGRect CGRectInfinite;

constexpr CGPoint CGPointMake(CGFloat x, CGFloat y) { return {x, y}; }
constexpr CGSize CGSizeMake(CGFloat width, CGFloat height) { return {width, height}; }
constexpr CGVector CGVectorMake(CGFloat dx, CGFloat dy) { return {dx, dy}; }
constexpr CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) { return {{x, y}, {width, height}}; }

inline bool CGPointEqualToPoint(CGPoint a, CGPoint b) { return a == b; }
inline bool CGSizeEqualToSize(CGSize a, CGSize b) { return a == b; }
// Equal after standardising; two null rectangles are equal.
bool CGRectEqualToRect(const CGRect& a, const CGRect& b);

CGFloat CGRectGetMinX(const CGRect& r);
CGFloat CGRectGetMidX(const CGRect& r);
CGFloat CGRectGetMaxX(const CGRect& r);
CGFloat CGRectGetMinY(const CGRect& r);
CGFloat CGRectGetMidY(const CGRect& r);
CGFloat CGRectGetMaxY(const CGRect& r);
CGFloat CGRectGetWidth(const CGRect& r);   // absolute value
CGFloat CGRectGetHeight(const CGRect& r);  // absolute value

bool CGRectIsNull(const CGRect& r);
bool CGRectIsInfinite(const CGRect& r);
// Null, or zero width or height.
bool CGRectIsEmpty(const CGRect& r);

CGRect CGRectStandardize(const CGRect& r);
// Standardised, then grown inwards; a result with a negative size is CGRectNull.
CGRect CGRectInset(const CGRect& r, CGFloat dx, CGFloat dy);
CGRect CGRectOffset(const CGRect& r, CGFloat dx, CGFloat dy);
// Smallest rectangle with integral edges containing r (floor the minimum, ceil the maximum).
CGRect CGRectIntegral(const CGRect& r);
// CGRectNull when the rectangles do not meet; touching edges give a zero-width/height result.
CGRect CGRectIntersection(const CGRect& a, const CGRect& b);
// Null rectangles are ignored; empty ones are not.
CGRect CGRectUnion(const CGRect& a, const CGRect& b);
// Half open: the minimum edges are inside, the maximum edges are not.
bool CGRectContainsPoint(const CGRect& r, CGPoint p);
// b lies inside a (edges included); false when either is null.
bool CGRectContainsRect(const CGRect& a, const CGRect& b);
// The rectangles share an area (touching edges do not count).
bool CGRectIntersectsRect(const CGRect& a, const CGRect& b);
void CGRectDivide(const CGRect& r, CGRect* slice, CGRect* remainder, CGFloat amount, CGRectEdge edge);

// "{x, y}", "{w, h}", "{{x, y}, {w, h}}" with up to 17 significant digits.
std::string NSStringFromCGPoint(CGPoint p);
std::string NSStringFromCGSize(CGSize s);
std::string NSStringFromCGRect(const CGRect& r);
std::string NSStringFromCGVector(CGVector v);
// The reverse; missing or unreadable numbers are 0.
CGPoint CGPointFromString(std::string_view text);
CGSize CGSizeFromString(std::string_view text);
CGRect CGRectFromString(std::string_view text);

namespace platform {
// A number as the geometry descriptions write it: %.17g ("0.5", "320", "0.10000000000000001").
std::string formatCGFloat(CGFloat v);
}  // namespace platform
