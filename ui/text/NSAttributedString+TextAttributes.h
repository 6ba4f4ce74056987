#pragma once
// Reading and writing the Core Text attributes of attributed strings that the kit's own text
// views draw (the attributed label above all).
//
// Readers answer for one index, optionally with the effective range of the answer. Writers
// over a range first remove the attribute there, then set the new one; the whole-string forms
// cover (0, length). Fonts are Core Text fonts, colours CGColors, underline styles numbers.
//
// Keys of the kit's own: a link is "NSLinkAttributeName" (a URL text), an inline image
// "NSEmoitAttributeName" ("file name|width|height").

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSRange.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/CoreText.h"

class NSURL;

inline constexpr const char* kQVLinkAttributeName = "NSLinkAttributeName";
inline constexpr const char* kQVEmoitAttributeName = "NSEmoitAttributeName";

namespace NSAttributedString_TextAttributes {

// A copy of the text (nullptr for a missing one).
NSAttributedStringRef attributedStringWithAttributedString(const NSAttributedStringRef& string);
// The size Core Text suggests for the whole string within the size, each side floor(x + 1);
// fitRange receives the range that fits; zero for a missing string.
CGSize sizeConstrainedToSize(const NSAttributedStringRef& string, CGSize size, NSRange* fitRange = nullptr);

CTFontRef fontAtIndex(const NSAttributedString& string, NSUInteger index, NSRange* effectiveRange = nullptr);
UIColorRef textColorAtIndex(const NSAttributedString& string, NSUInteger index, NSRange* effectiveRange = nullptr);
std::int32_t textUnderlineStyleAtIndex(const NSAttributedString& string, NSUInteger index,
                                       NSRange* effectiveRange = nullptr);
// The low 8 bits of the underline style are not 0.
bool textIsUnderlinedAtIndex(const NSAttributedString& string, NSUInteger index, NSRange* effectiveRange = nullptr);
bool textIsBoldAtIndex(const NSAttributedString& string, NSUInteger index, NSRange* effectiveRange = nullptr);
// Core Text numbering; natural (4) without a paragraph style.
CTTextAlignment textAlignmentAtIndex(const NSAttributedString& string, NSUInteger index,
                                     NSRange* effectiveRange = nullptr);
// 0 without a paragraph style.
CTLineBreakMode lineBreakModeAtIndex(const NSAttributedString& string, NSUInteger index,
                                     NSRange* effectiveRange = nullptr);
// The link attribute's URL, or nullptr.
std::shared_ptr<NSURL> linkAtIndex(const NSAttributedString& string, NSUInteger index,
                                   NSRange* effectiveRange = nullptr);

}  // namespace NSAttributedString_TextAttributes

namespace NSMutableAttributedString_TextStyleModifiers {

// The font's PostScript name and size.
void setFont(NSMutableAttributedString& string, const UIFontRef& font);
void setFontRange(NSMutableAttributedString& string, const UIFontRef& font, NSRange range);
// Nothing changes when no font of the name can be made.
void setFontNameSize(NSMutableAttributedString& string, const std::string& name, CGFloat size);
void setFontNameSizeRange(NSMutableAttributedString& string, const std::string& name, CGFloat size, NSRange range);
void setFontFamilySizeBoldItalicRange(NSMutableAttributedString& string, const std::string& family, CGFloat size,
                                      bool bold, bool italic, NSRange range);
// A missing colour only removes the old one.
void setTextColor(NSMutableAttributedString& string, const UIColorRef& color);
void setTextColorRange(NSMutableAttributedString& string, const UIColorRef& color, NSRange range);
void setTextIsUnderlined(NSMutableAttributedString& string, bool underlined);
void setTextIsUnderlinedRange(NSMutableAttributedString& string, bool underlined, NSRange range);
void setTextUnderlineStyleRange(NSMutableAttributedString& string, std::int32_t style, NSRange range);
// Each font run inside the range (the 17-point system font where none is set) with the bold
// trait set or cleared.
void setTextBoldRange(NSMutableAttributedString& string, bool bold, NSRange range);
// A paragraph style holding exactly the alignment and the line-break mode (Core Text values).
void setTextAlignmentLineBreakMode(NSMutableAttributedString& string, CTTextAlignment alignment,
                                   CTLineBreakMode lineBreakMode);
void setTextAlignmentLineBreakModeRange(NSMutableAttributedString& string, CTTextAlignment alignment,
                                        CTLineBreakMode lineBreakMode, NSRange range);
// A missing URL only removes links.
void setLinkRange(NSMutableAttributedString& string, const std::shared_ptr<NSURL>& link, NSRange range);
// Over the whole string; a missing text only removes it.
void setEmoit(NSMutableAttributedString& string, const std::optional<std::string>& emoit);

}  // namespace NSMutableAttributedString_TextStyleModifiers
