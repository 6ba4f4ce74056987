#pragma once
// Labels: read-only text drawn from a text layout of the text system, so what is measured
// (sizeThatFits, intrinsicContentSize) is exactly what is drawn.
//
// The text is either plain (drawn with the label's font, colour and alignment) or attributed
// (its own attributes, the label's filling in what a run lacks); setting one replaces the
// other. Text is laid out within the bounds less textEdgeInsets, limited to numberOfLines
// (0: any), cut with lineBreakMode (default truncating the tail), and centred vertically.
// Sizes are rounded up to the screen's pixel grid. Labels hug their text a little more firmly
// than plain views (content hugging 251 on both axes), so a label next to a stretchable view
// keeps its size.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/view/UIView.h"

namespace platform {
class TextLayout;
}

class UILabel : public UIView {
public:
    UILabel();

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    // The text as drawn: the attributed text, or the plain text with the label's attributes.
    NSAttributedStringRef attributedText() const;
    void setAttributedText(const NSAttributedStringRef& text);

    // The 17-point system font unless set (nullptr restores it).
    UIFontRef font() const { return font_; }
    void setFont(UIFontRef font);
    // Black unless set.
    UIColorRef textColor() const { return textColor_; }
    void setTextColor(UIColorRef color);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    long numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(long lines);
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    UIColorRef highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(UIColorRef color);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    UIColorRef shadowColor() const { return shadowColor_; }
    void setShadowColor(UIColorRef color);
    // (0, -1) by default.
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize offset);
    // The width multi-line labels wrap at for their intrinsic size. 0: a label placed by
    // constraints wraps at the width the layout gave it (after a change of its text, at the
    // width of the text on one line until the layout gives it one), others do not wrap.
    CGFloat preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(CGFloat width);
    // Single-line labels may shrink their font (down to minimumScaleFactor of it) so the text
    // fits the width when drawn; the fitting sizes stay those of the full font.
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    CGFloat minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(CGFloat factor);
    // The font the text is drawn with in a box of that width.
    UIFontRef fontForDrawingInWidth(CGFloat width) const;
    // Padding around the text: honoured by textRectForBounds, drawing and the fitting sizes.
    const UIEdgeInsets& textEdgeInsets() const { return textEdgeInsets_; }
    void setTextEdgeInsets(const UIEdgeInsets& insets);

    // Where the text goes within the bounds: the bounds' origin and the text's size (with the
    // insets added back when there is text).
    virtual CGRect textRectForBoundsLimitedToNumberOfLines(const CGRect& bounds, long numberOfLines) const;
    // Draws the text vertically centred in the rect (less the insets when there is text). A
    // line taller than the rect stands over its top and bottom alike and is drawn whole, not
    // clipped (unless the label clips to its bounds).
    virtual void drawTextInRect(const CGRect& rect);
    // The layout drawTextInRect draws for a rect, and where its top-left lands; nullopt
    // without text. Touch handling reads characters from it.
    struct DrawnText {
        std::shared_ptr<const platform::TextLayout> layout;
        CGPoint origin;
    };
    std::optional<DrawnText> textLayoutInRect(const CGRect& rect) const;
    void drawRect(const CGRect& rect) override;
    // The bounds, with the rows a line taller than them stands over.
    CGRect layerDrawingRect() const override;

    CGSize sizeThatFits(CGSize size) const override;
    // Single-line labels grow to their text; others wrap at their current width.
    void sizeToFit() override;
    CGSize intrinsicContentSize() const override;
    void layoutSubviews() override;
    // The first line's baseline below the top of the label at its intrinsic size (the top
    // inset included); nullopt without text, which puts the baseline at the bottom edge.
    std::optional<CGFloat> firstBaselineOffsetFromTop() const override;

private:
    // The text with every run lacking a font (or all of a plain text) in this font.
    NSAttributedStringRef attributedTextWithFont(const UIFontRef& font) const;
    // The text as laid out for a box and a line limit.
    CGSize measure(CGSize box, long lines) const;
    // The width the intrinsic size wraps at (0: none).
    CGFloat intrinsicWrapWidth() const;
    void contentChanged();

    std::string text_;
    NSAttributedStringRef attributedText_;
    UIFontRef font_;
    UIColorRef textColor_;
    NSTextAlignment alignment_ = NSTextAlignmentNatural;
    long numberOfLines_ = 1;
    NSLineBreakMode lineBreakMode_ = NSLineBreakByTruncatingTail;
    bool highlighted_ = false;
    UIColorRef highlightedTextColor_;
    bool enabled_ = true;
    UIColorRef shadowColor_;
    CGSize shadowOffset_{0, -1};
    CGFloat preferredMaxLayoutWidth_ = 0;
    // The width the layout last gave a label that wraps at it (0: none yet).
    CGFloat layoutWrapWidth_ = 0;
    UIEdgeInsets textEdgeInsets_;
    bool adjustsFontSizeToFitWidth_ = false;
    CGFloat minimumScaleFactor_ = 0;
};

namespace platform {
struct TextLayoutOptions;
// The attributes a label gives plain text (font, colour, alignment and break mode in its
// paragraph style); from any thread, so text measured ahead is laid out as the label draws it.
ValueDictionary labelTextAttributes(const UIFontRef& font, const UIColorRef& color, NSTextAlignment alignment,
                                    NSLineBreakMode mode);
// How label text is laid out in a box (a side that is not positive or not finite is
// unbounded) with a line limit and break mode.
TextLayoutOptions labelLayoutOptions(CGSize box, long numberOfLines, NSLineBreakMode mode);
// The one measure of label text: the size of the text laid out in a box (a side that is not
// positive or not finite is unbounded) with a line limit and break mode, rounded up to the
// pixel grid of the screen.
CGSize measureLabelText(const NSAttributedString& text, CGSize box, long numberOfLines, NSLineBreakMode mode);
// A size rounded up to the screen's pixel grid.
CGSize ceilToPixels(CGSize size);
}  // namespace platform
