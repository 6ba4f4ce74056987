#pragma once
// Small text helpers of the order screens: the range of the first occurrence of a word in an
// attributed string (UTF-16 units, as NSString counts), and attributes laid over it.

#include <string_view>

#include "platform/foundation/base/NSRange.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"

namespace KLTripText {

// {NSNotFound, 0} when the word is not there (or is empty).
NSRange firstRange(const NSAttributedString& text, std::string_view word);
// Colours (and, when a font is given, sets the font of) the word's first occurrence; false
// when it is not there.
bool colourFirst(NSMutableAttributedString& text, std::string_view word, const UIColorRef& colour,
                 const UIFontRef& font = nullptr);

}  // namespace KLTripText
