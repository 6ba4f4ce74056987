/*
 * Implements rectangle arithmetic and the text form of points, sizes, vectors and rectangles. Work
 * that depends on edges goes through CGRectStandardize, so the arithmetic after it can rely on
 * minimum corners and non-negative sizes. Intersection, union and integral rounding compute
 * minimum and maximum corners first and turn them back into origin plus size at the end. The
 * string functions share one formatter and one tolerant number scanner, so finite values written
 * here read back equal.
 */
#include "platform/graphics/CGGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

// Infinity rather than NaN lets this value compare equal to itself under the defaulted operator==.
const CGRect CGRectNull = {{std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()},
                           {0, 0}};
// The maximum edge stays finite: -DBL_MAX / 2 + DBL_MAX = DBL_MAX / 2. An infinite origin would
// make CGRectIsNull take this rectangle for the null one.
const CGRect CGRectInfinite = {{-DBL_MAX / 2, -DBL_MAX / 2}, {DBL_MAX, DBL_MAX}};

// One infinite coordinate of either sign is enough; an infinite size with a finite origin is not
// null.
bool CGRectIsNull(const CGRect& r) { return std::isinf(r.origin.x) || std::isinf(r.origin.y); }

bool CGRectIsInfinite(const CGRect& r) { return r == CGRectInfinite; }

// Only an exact zero counts, so {10, 10, -10, -10} is not empty: it covers 10 by 10 once
// standardised.
bool CGRectIsEmpty(const CGRect& r) { return CGRectIsNull(r) || r.size.width == 0 || r.size.height == 0; }

CGRect CGRectStandardize(const CGRect& r) {
    // Replaces whatever size or second coordinate a null rectangle carries with the one canonical
    // value.
    if (CGRectIsNull(r)) return CGRectNull;
    CGRect s = r;
    // The origin moves while the width is still negative: x = 10, width = -30 becomes x = -20,
    // width = 30. Swapping the two steps would move it the wrong way.
    if (s.size.width < 0) {
        s.origin.x += s.size.width;
        s.size.width = -s.size.width;
    }
    if (s.size.height < 0) {
        s.origin.y += s.size.height;
        s.size.height = -s.size.height;
    }
    return s;
}

bool CGRectEqualToRect(const CGRect& a, const CGRect& b) {
    bool an = CGRectIsNull(a), bn = CGRectIsNull(b);
    if (an || bn) return an && bn;
    return CGRectStandardize(a) == CGRectStandardize(b);
}

// For a null rectangle the edge getters return infinity, because its standardised origin is
// infinite.
CGFloat CGRectGetMinX(const CGRect& r) { return CGRectStandardize(r).origin.x; }
CGFloat CGRectGetMinY(const CGRect& r) { return CGRectStandardize(r).origin.y; }
CGFloat CGRectGetMaxX(const CGRect& r) {
    CGRect s = CGRectStandardize(r);
    return s.origin.x + s.size.width;
}
CGFloat CGRectGetMaxY(const CGRect& r) {
    CGRect s = CGRectStandardize(r);
    return s.origin.y + s.size.height;
}
CGFloat CGRectGetMidX(const CGRect& r) {
    CGRect s = CGRectStandardize(r);
    return s.origin.x + s.size.width / 2;
}
CGFloat CGRectGetMidY(const CGRect& r) {
    CGRect s = CGRectStandardize(r);
    return s.origin.y + s.size.height / 2;
}
// Standardising only flips the sign of a size, so the absolute value is enough here.
CGFloat CGRectGetWidth(const CGRect& r) { return std::fabs(r.size.width); }
CGFloat CGRectGetHeight(const CGRect& r) { return std::fabs(r.size.height); }

CGRect CGRectInset(const CGRect& r, CGFloat dx, CGFloat dy) {
    if (CGRectIsNull(r)) return CGRectNull;
    CGRect s = CGRectStandardize(r);
    s.origin.x += dx;
    s.origin.y += dy;
    s.size.width -= 2 * dx;
    s.size.height -= 2 * dy;
    // {0, 0, 10, 10} with dx = 6 leaves a width of 10 - 12 = -2 and gives null; dx = 5 leaves 0,
    // which is empty but not null. NaN needs its own test because comparing it with 0 is false.
    if (s.size.width < 0 || s.size.height < 0 || std::isnan(s.size.width) || std::isnan(s.size.height)) {
        return CGRectNull;
    }
    return s;
}

CGRect CGRectOffset(const CGRect& r, CGFloat dx, CGFloat dy) {
    if (CGRectIsNull(r)) return CGRectNull;
    // Moving the origin does not depend on the sign of the size, so a negative size is passed on
    // unchanged.
    CGRect s = r;
    s.origin.x += dx;
    s.origin.y += dy;
    return s;
}

CGRect CGRectIntegral(const CGRect& r) {
    if (CGRectIsNull(r)) return CGRectNull;
    CGRect s = CGRectStandardize(r);
    // The corners are rounded, not the size: x = -0.5 with width 1 spans -0.5 to 0.5 and becomes
    // -1 to 1, width 2. Rounding the width alone would leave it at 1 and lose part of the
    // rectangle.
    CGFloat x0 = std::floor(s.origin.x), y0 = std::floor(s.origin.y);
    CGFloat x1 = std::ceil(s.origin.x + s.size.width), y1 = std::ceil(s.origin.y + s.size.height);
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

CGRect CGRectIntersection(const CGRect& a, const CGRect& b) {
    if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectNull;
    CGRect s = CGRectStandardize(a), t = CGRectStandardize(b);
    CGFloat x0 = std::max(s.origin.x, t.origin.x);
    CGFloat y0 = std::max(s.origin.y, t.origin.y);
    CGFloat x1 = std::min(s.origin.x + s.size.width, t.origin.x + t.size.width);
    CGFloat y1 = std::min(s.origin.y + s.size.height, t.origin.y + t.size.height);
    // The negated comparisons also reject edges that come out as NaN. Equality passes, so spans 0
    // to 10 and 10 to 15 meet at x0 = x1 = 10 with width 0.
    if (!(x1 >= x0) || !(y1 >= y0)) return CGRectNull;
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

CGRect CGRectUnion(const CGRect& a, const CGRect& b) {
    // Nulls must leave before the minimum and maximum are taken, or their infinite origin would
    // win the maximum and stretch the result without end. Two nulls give null.
    if (CGRectIsNull(a)) return CGRectStandardize(b);
    if (CGRectIsNull(b)) return CGRectStandardize(a);
    CGRect s = CGRectStandardize(a), t = CGRectStandardize(b);
    CGFloat x0 = std::min(s.origin.x, t.origin.x);
    CGFloat y0 = std::min(s.origin.y, t.origin.y);
    CGFloat x1 = std::max(s.origin.x + s.size.width, t.origin.x + t.size.width);
    CGFloat y1 = std::max(s.origin.y + s.size.height, t.origin.y + t.size.height);
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

bool CGRectContainsPoint(const CGRect& r, CGPoint p) {
    if (CGRectIsNull(r)) return false;
    CGRect s = CGRectStandardize(r);
    // Because the maximum edges are excluded, two adjacent rectangles never both claim a point on
    // their shared edge, and one with zero width or height contains no point.
    return p.x >= s.origin.x && p.x < s.origin.x + s.size.width && p.y >= s.origin.y &&
           p.y < s.origin.y + s.size.height;
}

bool CGRectContainsRect(const CGRect& a, const CGRect& b) {
    if (CGRectIsNull(a) || CGRectIsNull(b)) return false;
    CGRect s = CGRectStandardize(a), t = CGRectStandardize(b);
    return t.origin.x >= s.origin.x && t.origin.y >= s.origin.y &&
           t.origin.x + t.size.width <= s.origin.x + s.size.width &&
           t.origin.y + t.size.height <= s.origin.y + s.size.height;
}

// Touching rectangles intersect in a zero-width or zero-height result, which the empty test turns
// into false.
bool CGRectIntersectsRect(const CGRect& a, const CGRect& b) { return !CGRectIsEmpty(CGRectIntersection(a, b)); }

// Cuts a strip of the given thickness off one edge and leaves the rest in remainder. Both results
// are built in locals and written last, so r may refer to the same object as either output. Either
// pointer may be null.
void CGRectDivide(const CGRect& r, CGRect* slice, CGRect* remainder, CGFloat amount, CGRectEdge edge) {
    CGRect s = CGRectStandardize(r);
    CGRect sl = s, rem = s;
    if (CGRectIsNull(r)) {
        sl = rem = CGRectNull;
    } else {
        bool horizontal = edge == CGRectMinXEdge || edge == CGRectMaxXEdge;
        CGFloat extent = horizontal ? s.size.width : s.size.height;
        // Keeps both parts from getting a negative size: 50 taken from a height of 40 gives a
        // slice of 40 and a remainder of 0.
        CGFloat a = std::clamp(amount, CGFloat(0), extent);
        if (std::isnan(amount)) a = 0;
        switch (edge) {
            case CGRectMinXEdge:
                sl.size.width = a;
                rem.origin.x += a;
                rem.size.width -= a;
                break;
            case CGRectMaxXEdge:
                // With width 100 and amount 30 the slice starts 70 further right, while the
                // remainder keeps its origin and shrinks to 70.
                sl.origin.x += s.size.width - a;
                sl.size.width = a;
                rem.size.width -= a;
                break;
            case CGRectMinYEdge:
                sl.size.height = a;
                rem.origin.y += a;
                rem.size.height -= a;
                break;
            case CGRectMaxYEdge:
                sl.origin.y += s.size.height - a;
                sl.size.height = a;
                rem.size.height -= a;
                break;
        }
    }
    if (slice) *slice = sl;
    if (remainder) *remainder = rem;
}

namespace platform {

// Seventeen significant digits are enough to recover any finite double exactly.
std::string formatCGFloat(CGFloat v) {
    if (v == 0) return "0";  // also turns -0 into 0
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

}  // namespace platform

namespace {

std::string pair(CGFloat a, CGFloat b) {
    return "{" + platform::formatCGFloat(a) + ", " + platform::formatCGFloat(b) + "}";
}

// The numbers of a "{a, b}" / "{{a, b}, {c, d}}" text in order; a missing or unreadable
// number is 0.
std::vector<CGFloat> numbersIn(std::string_view text, std::size_t wanted) {
    std::vector<CGFloat> out;
    // strtod needs a terminated string, which a string_view does not promise.
    std::string s(text);
    const char* p = s.c_str();
    while (*p && out.size() < wanted) {
        while (*p && (*p == '{' || *p == '}' || *p == ',' || *p == ' ' || *p == '\t' || *p == '\n')) ++p;
        if (!*p) break;
        char* end = nullptr;
        double v = std::strtod(p, &end);
        // p stands on a non-separator here, so the skip below moves at least one character and the
        // loop cannot stall.
        if (end == p) {
            // Skip an unreadable token up to the next separator.
            out.push_back(0);
            while (*p && *p != ',' && *p != '}') ++p;
        } else {
            // strtod also reads "inf" and "nan" and overflows to infinity; all become 0, so the
            // text of CGRectNull does not read back as null.
            out.push_back(std::isfinite(v) ? v : 0);
            p = end;
        }
    }
    // Pads short input, so callers can index up to wanted without checking.
    out.resize(wanted, 0);
    return out;
}

}  // namespace

std::string NSStringFromCGPoint(CGPoint p) { return pair(p.x, p.y); }
std::string NSStringFromCGSize(CGSize s) { return pair(s.width, s.height); }
std::string NSStringFromCGVector(CGVector v) { return pair(v.dx, v.dy); }
std::string NSStringFromCGRect(const CGRect& r) {
    return "{" + pair(r.origin.x, r.origin.y) + ", " + pair(r.size.width, r.size.height) + "}";
}

CGPoint CGPointFromString(std::string_view text) {
    auto n = numbersIn(text, 2);
    return {n[0], n[1]};
}
CGSize CGSizeFromString(std::string_view text) {
    auto n = numbersIn(text, 2);
    return {n[0], n[1]};
}
CGRect CGRectFromString(std::string_view text) {
    auto n = numbersIn(text, 4);
    return CGRectMake(n[0], n[1], n[2], n[3]);
}
