#pragma once
// Core Text attributes on attributed strings that views draw with Core Text themselves: a
// text colour (as a CGColor), a font, and one paragraph style.

#include <cstdint>

#include "platform/foundation/base/NSRange.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"

namespace NSMutableAttributedString_Config {

// The same operations as the text style modifiers (NSAttributedString+TextAttributes.h), whose
// rules hold for both: over the whole string / the range, the Core Text colour is replaced by
// the colour's CGColor; a missing colour only removes the old one.
void setTextColor(NSMutableAttributedString& string, const UIColorRef& color);
void setTextColorRange(NSMutableAttributedString& string, const UIColorRef& color, NSRange range);
// The Core Text font is replaced by one of the font's name and point size; a missing font
// only removes the old one.
void setFont(NSMutableAttributedString& string, const UIFontRef& font);
void setFontRange(NSMutableAttributedString& string, const UIFontRef& font, NSRange range);
// One Core Text paragraph style over the whole string: the line-break mode, the alignment, the
// paragraph spacing, and the line spacing as adjustment, maximum and minimum. Returns the
// string.
NSMutableAttributedString& setAttributedsWithLineSpacing(
    NSMutableAttributedString& string, double lineSpacing, double paragraphSpacing, std::uint8_t textAlignment,
    std::uint8_t lineBreakMode);

}  // namespace NSMutableAttributedString_Config
