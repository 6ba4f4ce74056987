/*
 * Combines ranges by their ends: touching ranges intersect as {0, 0}, and a union covers gaps, so
 * {0, 2} and {5, 1} give {0, 6}.
 */
#include "platform/foundation/base/NSRange.h"

#include <algorithm>

NSRange NSIntersectionRange(NSRange a, NSRange b) {
    NSUInteger start = std::max(a.location, b.location);
    NSUInteger end = std::min(a.end(), b.end());
    if (end <= start) return {0, 0};
    return {start, end - start};
}

NSRange NSUnionRange(NSRange a, NSRange b) {
    NSUInteger start = std::min(a.location, b.location);
    return {start, std::max(a.end(), b.end()) - start};
}
