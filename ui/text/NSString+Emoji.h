#pragma once
// Emoji in texts, by two different rules:
//   containsEmoji: any character outside the accepted ranges (printable ASCII, Latin-1 up to
//     U+00BE, C1 controls, punctuation up to U+201F, CJK and its punctuation and full-width
//     forms, carriage return and line feed), or a composed character that is an emoji: a
//     code point from U+1D000 to U+1F77F, a keycap, or one of the single symbols U+2100-U+27FF,
//     U+00A9, U+00AE, U+2934, U+2935, U+2B05-U+2B07, U+2B1B, U+2B1C, U+2B50, U+2B55, U+3030,
//     U+303D, U+3297-U+3299 (the rule of ApplicationUtils::stringContainsEmoji);
//   stringByRemovingEmoji: the text without the code points U+2100-U+26FF and
//     U+1D000-U+1F77F (dingbats U+2700-U+27FF stay); nullopt for text that is not valid UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace NSString_Emoji {

bool containsEmoji(std::string_view text);
std::optional<std::string> stringByRemovingEmoji(std::string_view text);

}  // namespace NSString_Emoji
