/*
 * Maps a touch to a string index by rebuilding each line's box from its typographic bounds and
 * origin, then flipping it into view coordinates.
 */
#include "ui/text/BWAttributedLabelUtils.h"

#include <vector>

#include "platform/uikit/view/UIView.h"
#include "ui/text/CoreTextLayoutRoutines.h"

CFIndex BWAttributedLabelUtils::touchContentOffsetInView(const UIView& view, CGPoint point, const CTFrameRef& frame) {
    if (!frame) return -1;
    const auto lines = CTFrameGetLines(frame);
    if (lines.empty()) return -1;
    std::vector<CGPoint> origins(lines.size());
    CTFrameGetLineOrigins(frame, CFRangeMake(0, 0), origins.data());
    const CGFloat height = view.bounds().size.height;
    CFIndex index = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CGRect box = lineBoundsRect(lines[i], origins[i]);
        // Core Text's y-up space into the view's: y' = height - y.
        const CGRect rect = CGRectMake(box.origin.x, height - CGRectGetMaxY(box), box.size.width, box.size.height);
        if (!CGRectContainsPoint(rect, point)) continue;
        // Core Text wants a position relative to the line's start. It answers with the nearest
        // caret index, so the right half of character 0 gives 1.
        index = CTLineGetStringIndexForPosition(lines[i], CGPointMake(point.x - rect.origin.x, point.y - rect.origin.y));
    }
    return index;
}
