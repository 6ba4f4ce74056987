/*
 * Defines the index types and a half-open range, with the end excluded, plus free functions that
 * do the same sums as its members.
 */
#pragma once
// Ranges and indices count UTF-16 units, as NSString does.

#include <cstdint>
#include <limits>

using NSUInteger = std::uint64_t;
using NSInteger = std::int64_t;

// The result of every ordering comparison (strings, numbers, dates).
enum NSComparisonResult : NSInteger { NSOrderedAscending = -1, NSOrderedSame = 0, NSOrderedDescending = 1 };

// The largest signed value rather than the largest unsigned one, so it stays positive when
// converted to NSInteger.
inline constexpr NSUInteger NSNotFound = static_cast<NSUInteger>(std::numeric_limits<NSInteger>::max());

struct NSRange {
    NSUInteger location = 0;
    NSUInteger length = 0;

    constexpr NSUInteger end() const { return location + length; }
    // {2, 3} contains 2, 3 and 4 but not 5; a range of length 0 contains nothing.
    constexpr bool contains(NSUInteger index) const { return index >= location && index < end(); }
    constexpr bool found() const { return location != NSNotFound; }
    friend constexpr bool operator==(const NSRange&, const NSRange&) = default;
};

constexpr NSRange NSMakeRange(NSUInteger location, NSUInteger length) { return {location, length}; }
constexpr NSUInteger NSMaxRange(NSRange r) { return r.location + r.length; }
constexpr bool NSLocationInRange(NSUInteger location, NSRange r) { return r.contains(location); }
NSRange NSIntersectionRange(NSRange a, NSRange b);
NSRange NSUnionRange(NSRange a, NSRange b);
