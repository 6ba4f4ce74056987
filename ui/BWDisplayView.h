#pragma once
// A text drawn with Core Text that can fold to a number of lines: the last line shown is
// shortened to end in "…" and an open text (a link inviting the reader to see the rest);
// tapping the open text unfolds the whole text once and tells the delegate the new height.
// An optional head text stands in front of the text and reports taps of its own. Owners size
// the view with sizeThatFits and follow the height the delegate hears after unfolding.
//
// Folding never splits a character: the text is shortened by whole characters (a surrogate
// pair, an emoji sequence, a letter and its marks). A new text starts over: it is laid out
// and folded anew.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSRange.h"
#include "platform/graphics/text/CoreText.h"
#include "platform/uikit/view/UIView.h"

class BWDisplayView;

class BWDisplayViewDelegate {
public:
    virtual ~BWDisplayViewDelegate() = default;
    virtual void displayViewHeadString(const std::shared_ptr<BWDisplayView>& view, const std::string& headString) {
        (void)view, (void)headString;
    }
    virtual void displayViewOpenHeight(const std::shared_ptr<BWDisplayView>& view, double height) {
        (void)view, (void)height;
    }
};

class BWDisplayView : public UIView {
public:
    static constexpr unsigned long kNeverFold = 100000;

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    // The text in textColor (nullopt: no text).
    void setText(const std::optional<std::string>& text);
    void setHeaderString(const std::optional<std::string>& text);
    // The head text first, then the text.
    void setAttributedText(const NSAttributedStringRef& text);
    // The head text of the texts set from now on, in its colour.
    void setHeadStringHeadTextColor(const std::string& head, const UIColorRef& color);
    void setOpenStringTextColor(const std::string& open, const UIColorRef& color);
    // Applied to the whole text; the same object again changes nothing.
    void setFont(const UIFontRef& font);
    void setTextColor(const UIColorRef& color);
    void setNumberOfLines(unsigned long lines);
    void setLineSpace(double lineSpace) { lineSpace_ = lineSpace; }
    void setParagraphSpacing(double spacing) { paragraphSpacing_ = spacing; }
    void setTextAlignment(std::uint8_t alignment) { textAlignment_ = alignment; }
    void setLineBreakMode(std::uint8_t mode) { lineBreakMode_ = mode; }
    void setDelegate(const std::shared_ptr<BWDisplayViewDelegate>& delegate) { delegate_ = delegate; }

    void setFrame(const CGRect& frame) override;
    // Lays the text out (and folds it) for the width; the width and the text's height.
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(const CGRect& rect) override;
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEventRef& event) override;

    // The paragraph style applied in place; returns the text.
    NSMutableAttributedStringRef parseAttributedWithAttributedString(const NSMutableAttributedStringRef& text) const;
    // The plain text with a line feed appended, in textColor, with the paragraph style.
    NSMutableAttributedStringRef createdrawAttributedString() const;

    std::shared_ptr<BWDisplayViewDelegate> delegate() const { return delegate_.lock(); }
    unsigned long numberOfLines() const { return numberOfLines_; }
    unsigned long currentNumberOfLines() const { return currentNumberOfLines_; }
    const UIFontRef& font() const { return font_; }
    const UIColorRef& textColor() const { return textColor_; }
    double lineSpace() const { return lineSpace_; }
    const NSMutableAttributedStringRef& attributedString() const { return attributedString_; }
    const NSMutableAttributedStringRef& currentAttString() const { return currentAttString_; }
    const NSMutableAttributedStringRef& closeAttString() const { return closeAttString_; }
    NSRange headStringRange() const { return headStringRange_; }
    NSRange moreRange() const { return moreRange_; }
    const CTFrameRef& frameRef() const { return frameRef_; }
    CGFloat width() const { return width_; }
    bool isFolded() const { return closeAttString_ && currentAttString_ == closeAttString_; }

private:
    void setDefaults();
    void resetLayout();
    NSMutableAttributedStringRef coloured(const std::string& text, const UIColorRef& color) const;
    // The folded text for the laid-out full text.
    NSMutableAttributedStringRef foldedText(const CTFrameRef& laidOut) const;
    long touchedIndex(const UITouchSet& touches) const;
    void unfold();

    std::weak_ptr<BWDisplayViewDelegate> delegate_;
    unsigned long numberOfLines_ = kNeverFold;
    unsigned long currentNumberOfLines_ = kNeverFold;
    UIFontRef font_;
    UIColorRef textColor_;
    double lineSpace_ = 3.0;
    double paragraphSpacing_ = 0;
    std::uint8_t textAlignment_ = 0;
    std::uint8_t lineBreakMode_ = 1;
    NSMutableAttributedStringRef attributedString_;
    // Laid out and folded on demand by sizeThatFits.
    mutable NSMutableAttributedStringRef currentAttString_;
    mutable NSMutableAttributedStringRef closeAttString_;
    NSMutableAttributedStringRef attributedOpenString_;
    NSMutableAttributedStringRef headString_;
    mutable NSRange headStringRange_{0, 0};
    mutable NSRange moreRange_{0, 0};
    bool isSelected_ = false;
    mutable CTFrameRef frameRef_;
    mutable CGFloat width_ = 0;
};
