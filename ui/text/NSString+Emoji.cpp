/*
 * Forwards detection to ApplicationUtils and does removal here, by walking the text's UTF-16 units
 * one code point at a time.
 */
#include "ui/text/NSString+Emoji.h"

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/text/UTF16.h"

namespace NSString_Emoji {

bool containsEmoji(std::string_view text) { return ApplicationUtils::stringContainsEmoji(text); }

std::optional<std::string> stringByRemovingEmoji(std::string_view text) {
    if (!platform::isValidUTF8(text)) return std::nullopt;
    const std::u16string units = platform::utf16(text);
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < units.size();) {
        std::size_t next = i + 1;
        // Sets next past the whole code point: a surrogate pair such as U+1F600 moves i by 2.
        const char32_t c = platform::codePointAt(units, i, &next);
        const bool emoji = (c >= 0x2100 && c <= 0x26FF) || (c >= 0x1D000 && c <= 0x1F77F);
        if (!emoji) platform::appendCodePoint(kept, c);
        i = next;
    }
    return kept;
}

}  // namespace NSString_Emoji
