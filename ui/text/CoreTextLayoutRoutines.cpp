/*
 * Stateless geometry and range helpers over Core Text lines and runs. The rectangles stay in y-up
 * space, and flipRectInBounds mirrors one for a y-down view.
 */
#include "ui/text/CoreTextLayoutRoutines.h"

namespace {

// Ranges that only touch do not overlap: {0, 3} and {3, 2} intersect with length 0. An empty range
// overlaps nothing.
bool coreTextRangesOverlap(CFRange a, NSRange b) {
    return NSIntersectionRange(NSMakeRange(static_cast<NSUInteger>(a.location), static_cast<NSUInteger>(a.length)), b)
               .length > 0;
}

}  // namespace

CTTextAlignment textAlignmentForCoreText(long labelAlignment) {
    switch (labelAlignment) {
        case 0: return kCTTextAlignmentLeft;
        case 1: return kCTTextAlignmentCenter;
        case 2: return kCTTextAlignmentRight;
        default: return kCTTextAlignmentNatural;
    }
}

CTLineBreakMode lineBreakModeForCoreText(long lineBreakMode) {
    return lineBreakMode >= 0 && lineBreakMode <= 5 ? static_cast<CTLineBreakMode>(lineBreakMode)
                                                    : kCTLineBreakByWordWrapping;
}

// Mirroring twice gives the rectangle back only when bounds starts at y 0. In bounds 0 to 100, a
// rectangle from 10 to 30 lands at 70 to 90.
CGRect flipRectInBounds(const CGRect& rect, const CGRect& bounds) {
    return CGRectMake(rect.origin.x, CGRectGetMaxY(bounds) - CGRectGetMaxY(rect), rect.size.width, rect.size.height);
}

CGRect lineBoundsRect(const CTLineRef& line, CGPoint lineOrigin) {
    CGFloat ascent = 0;
    CGFloat descent = 0;
    CGFloat leading = 0;
    const double width = CTLineGetTypographicBounds(line, &ascent, &descent, &leading);
    // The origin lies on the baseline, so the box starts a descent below it. Leading is left out
    // of the height.
    return CGRectMake(lineOrigin.x, lineOrigin.y - descent, width, ascent + descent);
}

CGRect runBoundsRect(const CTLineRef& line, const CTRunRef& run, CGPoint lineOrigin) {
    CGFloat ascent = 0;
    CGFloat descent = 0;
    CGFloat leading = 0;
    // A zero-length range at 0 measures the whole run.
    const double width = CTRunGetTypographicBounds(run, CFRangeMake(0, 0), &ascent, &descent, &leading);
    const CGFloat offset = CTLineGetOffsetForStringIndex(line, CTRunGetStringRange(run).location, nullptr);
    return CGRectMake(lineOrigin.x + offset, lineOrigin.y - descent, width, ascent + descent);
}

bool lineOverlapsRange(const CTLineRef& line, NSRange range) {
    return line && coreTextRangesOverlap(CTLineGetStringRange(line), range);
}

bool runOverlapsRange(const CTRunRef& run, NSRange range) {
    return run && coreTextRangesOverlap(CTRunGetStringRange(run), range);
}
