#pragma once
// Laying an attributed string out with Core Text for a given width, for views that draw it
// themselves.

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/text/CoreText.h"

namespace NSMutableAttributedString_CTFrameRef {

// The height Core Text suggests for the whole string at that width with unlimited height.
CGFloat prepareDisplayViewHeightWithWidth(const NSAttributedStringRef& string, CGFloat width);
// A frame of the whole string laid out on (0, 0, width, the suggested height).
CTFrameRef prepareFrameRefWithWidth(const NSAttributedStringRef& string, CGFloat width);
// A frame of the framesetter's whole string on the rectangle (0, 0, width, height).
CTFrameRef createFrameWithFramesetter(const CTFramesetterRef& framesetter, CGFloat width, CGFloat height);

}  // namespace NSMutableAttributedString_CTFrameRef
