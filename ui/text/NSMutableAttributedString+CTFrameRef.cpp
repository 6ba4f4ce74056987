/*
 * Measures an attributed string with Core Text and lays it out in one frame: a framesetter made
 * from the string suggests the height for the width, and that height completes the rectangle the
 * frame is laid out on.
 */
#include "ui/text/NSMutableAttributedString+CTFrameRef.h"

#include <limits>

namespace NSMutableAttributedString_CTFrameRef {

namespace {

CGFloat suggestedHeight(const CTFramesetterRef& framesetter, CGFloat width) {
    // A null framesetter measures as 0, so prepareDisplayViewHeightWithWidth can pass on a failed
    // creation unchecked.
    if (!framesetter) return 0;
    // A range of length 0 means the text up to its end.
    const CGSize size = CTFramesetterSuggestFrameSizeWithConstraints(
        framesetter, CFRangeMake(0, 0), nullptr, CGSizeMake(width, std::numeric_limits<CGFloat>::max()), nullptr);
    return size.height;
}

}  // namespace

CGFloat prepareDisplayViewHeightWithWidth(const NSAttributedStringRef& string, CGFloat width) {
    return suggestedHeight(CTFramesetterCreateWithAttributedString(string), width);
}

CTFrameRef prepareFrameRefWithWidth(const NSAttributedStringRef& string, CGFloat width) {
    auto framesetter = CTFramesetterCreateWithAttributedString(string);
    if (!framesetter) return nullptr;
    return createFrameWithFramesetter(framesetter, width, suggestedHeight(framesetter, width));
}

CTFrameRef createFrameWithFramesetter(const CTFramesetterRef& framesetter, CGFloat width, CGFloat height) {
    if (!framesetter) return nullptr;
    auto path = CGPathCreateMutable();
    CGPathAddRect(path, nullptr, CGRectMake(0, 0, width, height));
    return CTFramesetterCreateFrame(framesetter, CFRangeMake(0, 0), path, nullptr);
}

}  // namespace NSMutableAttributedString_CTFrameRef
