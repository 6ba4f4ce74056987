/*
 * Keeps paragraph style values in range and copies, compares, hashes and prints them. Values are
 * checked once, in the setters of the mutable class; copies then carry the fields over directly. A
 * new field has to be added to copyInto and isEqual, or copies lose it and differing styles
 * compare equal.
 */
#include "platform/graphics/text/NSParagraphStyle.h"

#include <cmath>
#include <functional>

#include "platform/foundation/text/NSString.h"

namespace {

// NaN, infinities and negative values become 0, so -3 gives 0 and 2.5 stays 2.5.
CGFloat nonNegative(CGFloat v) { return std::isfinite(v) && v > 0 ? v : 0; }

// Relies on left being the lowest enumerator and natural the highest; a cast value such as 7
// becomes natural.
NSTextAlignment validAlignment(NSTextAlignment v) {
    return v >= NSTextAlignmentLeft && v <= NSTextAlignmentNatural ? v : NSTextAlignmentNatural;
}

NSLineBreakMode validLineBreakMode(NSLineBreakMode v) {
    return v >= NSLineBreakByWordWrapping && v <= NSLineBreakByTruncatingMiddle ? v : NSLineBreakByWordWrapping;
}

}  // namespace

NSParagraphStyleRef NSParagraphStyle::defaultParagraphStyle() { return alloc<NSParagraphStyle>(); }

// Writes into an object the caller has just made, of either class. A field left out here would
// silently keep its default in the copy.
void NSParagraphStyle::copyInto(NSParagraphStyle& o) const {
    o.alignment_ = alignment_;
    o.lineBreakMode_ = lineBreakMode_;
    o.lineSpacing_ = lineSpacing_;
    o.paragraphSpacing_ = paragraphSpacing_;
    o.paragraphSpacingBefore_ = paragraphSpacingBefore_;
    o.minimumLineHeight_ = minimumLineHeight_;
    o.maximumLineHeight_ = maximumLineHeight_;
    o.lineHeightMultiple_ = lineHeightMultiple_;
    o.firstLineHeadIndent_ = firstLineHeadIndent_;
    o.headIndent_ = headIndent_;
    o.tailIndent_ = tailIndent_;
}

NSMutableParagraphStyleRef NSParagraphStyle::mutableCopy() const {
    auto style = alloc<NSMutableParagraphStyle>();
    copyInto(*style);
    return style;
}

// Yields the immutable class even when called on a mutable style, so later setter calls on the
// source do not show in the result.
NSParagraphStyleRef NSParagraphStyle::copy() const {
    auto style = alloc<NSParagraphStyle>();
    copyInto(*style);
    return style;
}

// A null or an object of another class fails the cast and compares unequal. A mutable style equals
// an immutable one with the same values, and numbers must match exactly.
bool NSParagraphStyle::isEqual(const NSObject* other) const {
    auto* o = dynamic_cast<const NSParagraphStyle*>(other);
    return o && o->alignment_ == alignment_ && o->lineBreakMode_ == lineBreakMode_ && o->lineSpacing_ == lineSpacing_ &&
           o->paragraphSpacing_ == paragraphSpacing_ && o->paragraphSpacingBefore_ == paragraphSpacingBefore_ &&
           o->minimumLineHeight_ == minimumLineHeight_ && o->maximumLineHeight_ == maximumLineHeight_ &&
           o->lineHeightMultiple_ == lineHeightMultiple_ && o->firstLineHeadIndent_ == firstLineHeadIndent_ &&
           o->headIndent_ == headIndent_ && o->tailIndent_ == tailIndent_;
}

// Leaves out paragraphSpacingBefore and the indents. Equal styles still hash equally; styles that
// differ only in headIndent share a hash and are told apart by isEqual.
std::size_t NSParagraphStyle::hash() const {
    // Line break modes stay below 7, so each pair gets its own start value: centre with tail
    // truncation is 1 * 7 + 4 = 11.
    std::size_t h = static_cast<std::size_t>(alignment_) * 7 + static_cast<std::size_t>(lineBreakMode_);
    for (CGFloat v : {lineSpacing_, paragraphSpacing_, minimumLineHeight_, maximumLineHeight_, lineHeightMultiple_}) {
        h = h * 31 + std::hash<double>()(v);
    }
    return h;
}

std::string NSParagraphStyle::description() const {
    return NSString::stringWithFormat(
        "Alignment %d, LineSpacing %g, ParagraphSpacing %g, ParagraphSpacingBefore %g, HeadIndent %g, TailIndent %g, "
        "FirstLineHeadIndent %g, LineHeight %g/%g, LineHeightMultiple %g, LineBreakMode %d",
        static_cast<int>(alignment_), lineSpacing_, paragraphSpacing_, paragraphSpacingBefore_, headIndent_,
        tailIndent_, firstLineHeadIndent_, minimumLineHeight_, maximumLineHeight_, lineHeightMultiple_,
        static_cast<int>(lineBreakMode_));
}

void NSMutableParagraphStyle::setAlignment(NSTextAlignment v) { alignment_ = validAlignment(v); }
void NSMutableParagraphStyle::setLineBreakMode(NSLineBreakMode v) { lineBreakMode_ = validLineBreakMode(v); }
void NSMutableParagraphStyle::setLineSpacing(CGFloat v) { lineSpacing_ = nonNegative(v); }
void NSMutableParagraphStyle::setParagraphSpacing(CGFloat v) { paragraphSpacing_ = nonNegative(v); }
void NSMutableParagraphStyle::setParagraphSpacingBefore(CGFloat v) { paragraphSpacingBefore_ = nonNegative(v); }
// Not compared with the maximum here, so a minimum above the maximum is stored as given.
void NSMutableParagraphStyle::setMinimumLineHeight(CGFloat v) { minimumLineHeight_ = nonNegative(v); }
void NSMutableParagraphStyle::setMaximumLineHeight(CGFloat v) { maximumLineHeight_ = nonNegative(v); }
void NSMutableParagraphStyle::setLineHeightMultiple(CGFloat v) { lineHeightMultiple_ = nonNegative(v); }
void NSMutableParagraphStyle::setFirstLineHeadIndent(CGFloat v) { firstLineHeadIndent_ = nonNegative(v); }
void NSMutableParagraphStyle::setHeadIndent(CGFloat v) { headIndent_ = nonNegative(v); }
// Does not go through nonNegative, which would turn -10, an indent of 10 from the trailing edge,
// into 0.
void NSMutableParagraphStyle::setTailIndent(CGFloat v) { tailIndent_ = CGFloatFiniteOrZero(v); }
