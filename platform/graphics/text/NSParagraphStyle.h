#pragma once
// Paragraph styles: alignment, line breaking and vertical spacing of a paragraph.
//
// How the layout uses them (see TextLayout.h): a paragraph takes the style found at its
// first character. A line's height is its natural height (tallest ascent plus deepest
// descent of its fonts), times lineHeightMultiple when that is positive, then raised to
// minimumLineHeight and cut to maximumLineHeight when those are positive; extra height goes
// above the glyphs. lineSpacing is added between lines of a paragraph and before the next
// paragraph, paragraphSpacing after a paragraph, paragraphSpacingBefore before one (neither
// before the first line nor after the last line of the text).

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGGeometry.h"

enum NSTextAlignment : int {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentCenter = 1,
    NSTextAlignmentRight = 2,
    NSTextAlignmentJustified = 3,
    NSTextAlignmentNatural = 4,
};

enum NSLineBreakMode : int {
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByCharWrapping = 1,
    NSLineBreakByClipping = 2,
    NSLineBreakByTruncatingHead = 3,
    NSLineBreakByTruncatingTail = 4,
    NSLineBreakByTruncatingMiddle = 5,
};

class NSParagraphStyle;
class NSMutableParagraphStyle;
using NSParagraphStyleRef = std::shared_ptr<NSParagraphStyle>;
using NSMutableParagraphStyleRef = std::shared_ptr<NSMutableParagraphStyle>;

class NSParagraphStyle : public NSObject {
public:
    NSParagraphStyle() = default;

    // Left (natural), word wrapping, no spacing.
    static NSParagraphStyleRef defaultParagraphStyle();

    NSTextAlignment alignment() const { return alignment_; }
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    CGFloat lineSpacing() const { return lineSpacing_; }
    CGFloat paragraphSpacing() const { return paragraphSpacing_; }
    CGFloat paragraphSpacingBefore() const { return paragraphSpacingBefore_; }
    CGFloat minimumLineHeight() const { return minimumLineHeight_; }
    CGFloat maximumLineHeight() const { return maximumLineHeight_; }
    CGFloat lineHeightMultiple() const { return lineHeightMultiple_; }
    CGFloat firstLineHeadIndent() const { return firstLineHeadIndent_; }
    CGFloat headIndent() const { return headIndent_; }
    // Positive: from the leading edge; zero or negative: from the trailing edge.
    CGFloat tailIndent() const { return tailIndent_; }

    NSMutableParagraphStyleRef mutableCopy() const;
    NSParagraphStyleRef copy() const;

    using NSObject::isEqual;
    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    std::string description() const override;

protected:
    NSTextAlignment alignment_ = NSTextAlignmentNatural;
    NSLineBreakMode lineBreakMode_ = NSLineBreakByWordWrapping;
    CGFloat lineSpacing_ = 0;
    CGFloat paragraphSpacing_ = 0;
    CGFloat paragraphSpacingBefore_ = 0;
    CGFloat minimumLineHeight_ = 0;
    CGFloat maximumLineHeight_ = 0;
    CGFloat lineHeightMultiple_ = 0;
    CGFloat firstLineHeadIndent_ = 0;
    CGFloat headIndent_ = 0;
    CGFloat tailIndent_ = 0;

private:
    void copyInto(NSParagraphStyle& other) const;
};

// Negative and non-finite values are taken as 0.
class NSMutableParagraphStyle : public NSParagraphStyle {
public:
    NSMutableParagraphStyle() = default;

    void setAlignment(NSTextAlignment v);
    void setLineBreakMode(NSLineBreakMode v);
    void setLineSpacing(CGFloat v);
    void setParagraphSpacing(CGFloat v);
    void setParagraphSpacingBefore(CGFloat v);
    void setMinimumLineHeight(CGFloat v);
    void setMaximumLineHeight(CGFloat v);
    void setLineHeightMultiple(CGFloat v);
    void setFirstLineHeadIndent(CGFloat v);
    void setHeadIndent(CGFloat v);
    // May be negative (from the trailing edge).
    void setTailIndent(CGFloat v);
};
