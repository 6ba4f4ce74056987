/*
 * Sets Core Text attributes on the caller's string in place. The whole-string setters pass the
 * full range to the range setters, which hand over to the shared text style modifiers; only the
 * paragraph style is built here.
 */
#include "ui/NSMutableAttributedString+Config.h"

#include "platform/graphics/text/CoreText.h"
#include "ui/text/NSAttributedString+TextAttributes.h"

namespace NSMutableAttributedString_Config {

void setTextColor(NSMutableAttributedString& string, const UIColorRef& color) {
    setTextColorRange(string, color, NSMakeRange(0, string.length()));
}

void setTextColorRange(NSMutableAttributedString& string, const UIColorRef& color, NSRange range) {
    NSMutableAttributedString_TextStyleModifiers::setTextColorRange(string, color, range);
}

void setFont(NSMutableAttributedString& string, const UIFontRef& font) {
    setFontRange(string, font, NSMakeRange(0, string.length()));
}

void setFontRange(NSMutableAttributedString& string, const UIFontRef& font, NSRange range) {
    NSMutableAttributedString_TextStyleModifiers::setFontRange(string, font, range);
}

NSMutableAttributedString& setAttributedsWithLineSpacing(
    NSMutableAttributedString& string, double lineSpacing, double paragraphSpacing, std::uint8_t textAlignment,
    std::uint8_t lineBreakMode) {
    const CGFloat spacing = lineSpacing;
    const CGFloat paragraph = paragraphSpacing;
    // Each setting holds a size and a pointer, so the variable's type has to match what Core Text
    // reads: one byte for the two modes, CGFloat for the distances. The values are copied while
    // the style is created, so locals are enough. Equal minimum and maximum fix the gap: with 6 it
    // can be neither smaller nor larger.
    const CTParagraphStyleSetting settings[] = {
        {kCTParagraphStyleSpecifierLineBreakMode, sizeof(std::uint8_t), &lineBreakMode},
        {kCTParagraphStyleSpecifierAlignment, sizeof(std::uint8_t), &textAlignment},
        {kCTParagraphStyleSpecifierParagraphSpacing, sizeof(CGFloat), &paragraph},
        {kCTParagraphStyleSpecifierLineSpacingAdjustment, sizeof(CGFloat), &spacing},
        {kCTParagraphStyleSpecifierMaximumLineSpacing, sizeof(CGFloat), &spacing},
        {kCTParagraphStyleSpecifierMinimumLineSpacing, sizeof(CGFloat), &spacing},
    };
    auto style = CTParagraphStyleCreate(settings, std::size(settings));
    // This replaces a paragraph style the string already had, including one set on only part of
    // it.
    string.addAttribute(kCTParagraphStyleAttributeName, Value(style), NSMakeRange(0, string.length()));
    return string;
}

}  // namespace NSMutableAttributedString_Config
