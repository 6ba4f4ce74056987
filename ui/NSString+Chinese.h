#pragma once
// The Chinese-text operations behind pinyin search.

#include <string>
#include <string_view>

namespace NSString_Chinese {

// Whether any UTF-16 unit of the text lies in the CJK Unified Ideographs block (U+4E00 to
// U+9FFF); false for the empty text.
bool containsChineseCharactor(std::string_view text);

// The text rebuilt one UTF-16 unit at a time: an ideograph of U+4E00...U+9FFF becomes its
// Mandarin reading in Latin letters without tones, anything else is copied; the pieces are
// joined without separators ("北京" -> "beijing", "A1路" -> "A1lu"). Readings are kept per
// ideograph for the life of the process, so long lists convert quickly.
std::string convertToPinYin(std::string_view text);

}  // namespace NSString_Chinese
