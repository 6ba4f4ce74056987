#include "ui/NSMutableAttributedString+Config.h"

#include "platform/graphics/text/CoreText.h"

namespace NSMutableAttributedString_Config {

void setTextColor(NSMutableAttributedString& string, const UIColorRef& color) {
    setTextColorRange(string, color, NSMakeRange(0, string.length()));
}

void setTextColorRange(NSMutableAttributedString& string, const UIColorRef& color, NSRange range) {
    if (!color || !color->CGColor()) return;
    string.removeAttribute(kCTForegroundColorAttributeName, range);
    string.addAttribute(kCTForegroundColorAttributeName, Value(color->CGColor()), range);
}

void setFont(NSMutableAttributedString& string, const UIFontRef& font) {
    setFontRange(string, font, NSMakeRange(0, string.length()));
}

void setFontRange(NSMutableAttributedString& string, const UIFontRef& font, NSRange range) {
    if (!font) return;
    string.removeAttribute(kCTFontAttributeName, range);
    if (auto coreTextFont = CTFontCreateWithName(font->fontName(), font->pointSize())) {
        string.addAttribute(kCTFontAttributeName, Value(coreTextFont), range);
    }
}

NSMutableAttributedString& setAttributedsWithLineSpacing(
    NSMutableAttributedString& string, double lineSpacing, double paragraphSpacing, std::uint8_t textAlignment,
    std::uint8_t lineBreakMode) {
    const CGFloat spacing = lineSpacing;
    const CGFloat paragraph = paragraphSpacing;
    const CTParagraphStyleSetting settings[] = {
        {kCTParagraphStyleSpecifierLineBreakMode, sizeof(std::uint8_t), &lineBreakMode},
        {kCTParagraphStyleSpecifierAlignment, sizeof(std::uint8_t), &textAlignment},
        {kCTParagraphStyleSpecifierParagraphSpacing, sizeof(CGFloat), &paragraph},
        {kCTParagraphStyleSpecifierLineSpacingAdjustment, sizeof(CGFloat), &spacing},
        {kCTParagraphStyleSpecifierMaximumLineSpacing, sizeof(CGFloat), &spacing},
        {kCTParagraphStyleSpecifierMinimumLineSpacing, sizeof(CGFloat), &spacing},
    };
    auto style = CTParagraphStyleCreate(settings, std::size(settings));
    string.addAttribute(kCTParagraphStyleAttributeName, Value(style), NSMakeRange(0, string.length()));
    return string;
}

}  // namespace NSMutableAttributedString_Config
