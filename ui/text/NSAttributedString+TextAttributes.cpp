/*
 * Reads and edits the font, colour, underline, paragraph, link and inline-image attributes of a
 * string. A reader looks up one key at one index, turns the stored value into a typed one and lets
 * the lookup fill the effective range. A whole-string setter passes (0, length) to its range form,
 * which replaces the value in place; bold is worked out run by run, because each run keeps its own
 * font. Nothing is stored outside the string, so a reader sees exactly what the last setter left
 * there.
 */
#include "ui/text/NSAttributedString+TextAttributes.h"

#include <cmath>

#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/text/NSParagraphStyle.h"

namespace NSAttributedString_TextAttributes {

NSAttributedStringRef attributedStringWithAttributedString(const NSAttributedStringRef& string) {
    return string ? string->copy() : nullptr;
}

CGSize sizeConstrainedToSize(const NSAttributedStringRef& string, CGSize size, NSRange* fitRange) {
    auto framesetter = CTFramesetterCreateWithAttributedString(string);
    // fitRange is left unwritten on this path, so a caller should give it a starting value.
    if (!framesetter) return CGSizeZero;
    CFRange fit{};
    // A length of 0 in the string range means up to the end of the text.
    const CGSize suggested = CTFramesetterSuggestFrameSizeWithConstraints(framesetter, CFRangeMake(0, 0), nullptr, size, &fit);
    if (fitRange) *fitRange = NSMakeRange(static_cast<NSUInteger>(fit.location), static_cast<NSUInteger>(fit.length));
    // Each side ends up larger than suggested, even when it is already whole: 100.2 and 100.0 both
    // give 101, where rounding up would leave 100.0 without any slack.
    return CGSizeMake(std::floor(suggested.width + 1), std::floor(suggested.height + 1));
}

CTFontRef fontAtIndex(const NSAttributedString& string, NSUInteger index, NSRange* effectiveRange) {
    return string.attributeAtIndex(kCTFontAttributeName, index, effectiveRange).object<UIFont>();
}

UIColorRef textColorAtIndex(const NSAttributedString& string, NSUInteger index, NSRange* effectiveRange) {
    // Mirrors setTextColorRange, which stores the CGColor and not the UIColor around it.
    return UIColor::colorWithCGColor(
        string.attributeAtIndex(kCTForegroundColorAttributeName, index, effectiveRange).object<CGColor>());
}

std::int32_t textUnderlineStyleAtIndex(const NSAttributedString& string, NSUInteger index, NSRange* effectiveRange) {
    return static_cast<std::int32_t>(
        string.attributeAtIndex(kCTUnderlineStyleAttributeName, index, effectiveRange).integerValue());
}

bool textIsUnderlinedAtIndex(const NSAttributedString& string, NSUInteger index, NSRange* effectiveRange) {
    // The low byte holds the line style and the higher bits the dash pattern, so 0x0101 counts as
    // underlined while a pattern alone, 0x0100, does not.
    return (textUnderlineStyleAtIndex(string, index, effectiveRange) & 0xFF) != 0;
}

bool textIsBoldAtIndex(const NSAttributedString& string, NSUInteger index, NSRange* effectiveRange) {
    // The effective range is that of the font, not of the boldness: two neighbouring bold fonts of
    // different sizes give two ranges.
    auto font = fontAtIndex(string, index, effectiveRange);
    return font && (CTFontGetSymbolicTraits(font) & kCTFontBoldTrait) != 0;
}

namespace {

// One setting of the paragraph style at the index; the fallback without a style.
template <class T>
T paragraphSettingAtIndex(const NSAttributedString& string, NSUInteger index, NSRange* effectiveRange,
                          CTParagraphStyleSpecifier specifier, T fallback) {
    auto style = string.attributeAtIndex(kCTParagraphStyleAttributeName, index, effectiveRange).object<NSParagraphStyle>();
    T value = fallback;
    if (style) CTParagraphStyleGetValueForSpecifier(style, specifier, sizeof value, &value);
    return value;
}

}  // namespace

CTTextAlignment textAlignmentAtIndex(const NSAttributedString& string, NSUInteger index, NSRange* effectiveRange) {
    return paragraphSettingAtIndex(string, index, effectiveRange, kCTParagraphStyleSpecifierAlignment,
                                   kCTTextAlignmentNatural);
}

CTLineBreakMode lineBreakModeAtIndex(const NSAttributedString& string, NSUInteger index, NSRange* effectiveRange) {
    return paragraphSettingAtIndex(string, index, effectiveRange, kCTParagraphStyleSpecifierLineBreakMode,
                                   kCTLineBreakByWordWrapping);
}

std::shared_ptr<NSURL> linkAtIndex(const NSAttributedString& string, NSUInteger index, NSRange* effectiveRange) {
    const Value link = string.attributeAtIndex(kQVLinkAttributeName, index, effectiveRange);
    // The link may be stored as a URL object, as setLinkRange does, or as plain text, which is
    // parsed on each call. A value of another kind counts as no link.
    if (auto url = link.object<NSURL>()) return url;
    if (const std::string* text = link.string()) return NSURL::URLWithString(*text);
    return nullptr;
}

}  // namespace NSAttributedString_TextAttributes

namespace NSMutableAttributedString_TextStyleModifiers {

namespace {

NSRange wholeTextStyleRange(const NSMutableAttributedString& string) { return NSMakeRange(0, string.length()); }

}  // namespace

void setFont(NSMutableAttributedString& string, const UIFontRef& font) {
    setFontRange(string, font, wholeTextStyleRange(string));
}

void setFontRange(NSMutableAttributedString& string, const UIFontRef& font, NSRange range) {
    if (!font) {
        string.removeAttribute(kCTFontAttributeName, range);
        return;
    }
    // The font is made anew from its name and size, so anything else it carried, such as a
    // transform matrix, is not kept.
    setFontNameSizeRange(string, CTFontCopyPostScriptName(font), CTFontGetSize(font), range);
}

void setFontNameSize(NSMutableAttributedString& string, const std::string& name, CGFloat size) {
    setFontNameSizeRange(string, name, size, wholeTextStyleRange(string));
}

void setFontNameSizeRange(NSMutableAttributedString& string, const std::string& name, CGFloat size, NSRange range) {
    if (name.empty()) return;
    auto font = CTFontCreateWithName(name, size);
    // Checked before the removal, so that a failure leaves the old font in place.
    if (!font) return;
    string.removeAttribute(kCTFontAttributeName, range);
    string.addAttribute(kCTFontAttributeName, Value(font), range);
}

void setFontFamilySizeBoldItalicRange(NSMutableAttributedString& string, const std::string& family, CGFloat size,
                                      bool bold, bool italic, NSRange range) {
    const CTFontSymbolicTraits traits = (bold ? kCTFontBoldTrait : 0) | (italic ? kCTFontItalicTrait : 0);
    // The trait bits sit in a dictionary of their own under the traits key; with neither bold nor
    // italic they are 0.
    ValueDictionary attributes{{kCTFontFamilyNameAttribute, family},
                               {kCTFontTraitsAttribute, ValueDictionary{{kCTFontSymbolicTrait, traits}}}};
    auto descriptor = CTFontDescriptorCreateWithAttributes(attributes);
    auto font = descriptor ? CTFontCreateWithFontDescriptor(descriptor, size) : nullptr;
    if (!font) return;
    string.removeAttribute(kCTFontAttributeName, range);
    string.addAttribute(kCTFontAttributeName, Value(font), range);
}

void setTextColor(NSMutableAttributedString& string, const UIColorRef& color) {
    setTextColorRange(string, color, wholeTextStyleRange(string));
}

void setTextColorRange(NSMutableAttributedString& string, const UIColorRef& color, NSRange range) {
    string.removeAttribute(kCTForegroundColorAttributeName, range);
    if (color && color->CGColor()) string.addAttribute(kCTForegroundColorAttributeName, Value(color->CGColor()), range);
}

void setTextIsUnderlined(NSMutableAttributedString& string, bool underlined) {
    setTextIsUnderlinedRange(string, underlined, wholeTextStyleRange(string));
}

void setTextIsUnderlinedRange(NSMutableAttributedString& string, bool underlined, NSRange range) {
    // Switching the underline off stores an explicit style of none instead of leaving the
    // attribute out.
    setTextUnderlineStyleRange(string, underlined ? kCTUnderlineStyleSingle : kCTUnderlineStyleNone, range);
}

void setTextUnderlineStyleRange(NSMutableAttributedString& string, std::int32_t style, NSRange range) {
    string.removeAttribute(kCTUnderlineStyleAttributeName, range);
    string.addAttribute(kCTUnderlineStyleAttributeName, Value(style), range);
}

void setTextBoldRange(NSMutableAttributedString& string, bool bold, NSRange range) {
    const NSRange clamped = platform::clampedRange(range, string.length());
    NSUInteger at = clamped.location;
    while (at < clamped.end()) {
        NSRange run;
        auto font = string.attributeAtIndex(kCTFontAttributeName, at, &run).object<UIFont>();
        // The run can begin before the range or end after it. With fonts changing at 5 in a text
        // of 10, the range (2, 6) is handled as (2, 3) and then (5, 3).
        const NSRange part = NSIntersectionRange(run, clamped);
        // An empty part would not move the position forward, and the loop would never end.
        if (part.length == 0) break;
        // Text without a font gets this one written to it even when bold is being cleared.
        if (!font) font = UIFont::systemFontOfSize(UIFont::labelFontSize());
        // Size 0 keeps the font's own size. The mask names only the bold bit, so an italic font
        // stays italic.
        auto changed = CTFontCreateCopyWithSymbolicTraits(font, 0, nullptr, bold ? kCTFontBoldTrait : 0, kCTFontBoldTrait);
        // When no such variant of the font exists, this part keeps its font and the loop goes on
        // with the next run.
        if (changed) {
            string.removeAttribute(kCTFontAttributeName, part);
            string.addAttribute(kCTFontAttributeName, Value(changed), part);
        }
        at = part.end();
    }
}

void setTextAlignmentLineBreakMode(NSMutableAttributedString& string, CTTextAlignment alignment,
                                   CTLineBreakMode lineBreakMode) {
    setTextAlignmentLineBreakModeRange(string, alignment, lineBreakMode, wholeTextStyleRange(string));
}

void setTextAlignmentLineBreakModeRange(NSMutableAttributedString& string, CTTextAlignment alignment,
                                        CTLineBreakMode lineBreakMode, NSRange range) {
    // The settings point at the parameters, which is enough because Core Text copies the values
    // while creating the style.
    const CTParagraphStyleSetting settings[] = {
        {kCTParagraphStyleSpecifierAlignment, sizeof alignment, &alignment},
        {kCTParagraphStyleSpecifierLineBreakMode, sizeof lineBreakMode, &lineBreakMode},
    };
    // The old style is replaced, not merged, so line spacing or indents set earlier on this range
    // are lost.
    string.removeAttribute(kCTParagraphStyleAttributeName, range);
    string.addAttribute(kCTParagraphStyleAttributeName, Value(CTParagraphStyleCreate(settings, std::size(settings))), range);
}

void setLinkRange(NSMutableAttributedString& string, const std::shared_ptr<NSURL>& link, NSRange range) {
    string.removeAttribute(kQVLinkAttributeName, range);
    if (link) string.addAttribute(kQVLinkAttributeName, Value(link), range);
}

void setEmoit(NSMutableAttributedString& string, const std::optional<std::string>& emoit) {
    const NSRange all = wholeTextStyleRange(string);
    string.removeAttribute(kQVEmoitAttributeName, all);
    // An empty text is still stored; only a missing one leaves the string without the attribute.
    if (emoit) string.addAttribute(kQVEmoitAttributeName, Value(*emoit), all);
}

}  // namespace NSMutableAttributedString_TextStyleModifiers
