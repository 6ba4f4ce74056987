#pragma once
// Script transforms on ICU's transliterators.

#include <string>
#include <string_view>

namespace platform {

// The text through an ICU transform ID ("Han-Latin", "Any-Upper", ...); unchanged when the ID
// is not valid.
std::string transliterate(std::string_view text, std::string_view transformId);

// Mandarin to Latin letters without tones: each Han character becomes its pinyin syllable,
// syllables separated by spaces ("张三" -> "zhang san"); then diacritics are stripped from the
// whole text as iOS's transform does (non-spacing marks removed; emoji variation selectors and
// other scripts kept). Polyphonic characters take ICU's reading ("长沙" -> "zhang sha").
std::string mandarinToLatin(std::string_view text);

}  // namespace platform
