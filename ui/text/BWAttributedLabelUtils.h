#pragma once
// Finding the character under a touch in text a view draws itself with Core Text (the frame
// drawn flipped into the view's bounds).

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/text/CoreText.h"

class UIView;

class BWAttributedLabelUtils {
public:
    // The index in the frame's string of the character under the point (view coordinates):
    // every line's rectangle (lineBoundsRect at its origin, flipped by the view's height) is
    // tried, the last one holding the point deciding; -1 when the point lies on no line or
    // the frame has none.
    static CFIndex touchContentOffsetInView(const UIView& view, CGPoint point, const CTFrameRef& frame);
};
