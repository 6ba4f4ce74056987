/*
 * Finds a word in attributed text by UTF-16 units and lays colour and font over that one place;
 * colourFirst rests on firstRange.
 */
#include "trip/detail/KLTripText.h"

#include "platform/foundation/text/UTF16.h"

namespace KLTripText {

NSRange firstRange(const NSAttributedString& text, std::string_view word) {
    const std::u16string needle = platform::utf16(word);
    // find() with an empty needle would match at 0, so an empty word is turned away first.
    if (needle.empty()) return {NSNotFound, 0};
    const std::size_t at = text.utf16String().find(needle);
    if (at == std::u16string::npos) return {NSNotFound, 0};
    return {static_cast<NSUInteger>(at), static_cast<NSUInteger>(needle.size())};
}

bool colourFirst(NSMutableAttributedString& text, std::string_view word, const UIColorRef& colour, const UIFontRef& font) {
    const NSRange range = firstRange(text, word);
    if (!range.found()) return false;
    if (colour) text.addAttribute(NSForegroundColorAttributeName, Value(colour), range);
    if (font) text.addAttribute(NSFontAttributeName, Value(font), range);
    return true;
}

}  // namespace KLTripText
