#include "ui/NSString+Chinese.h"

#include <mutex>
#include <unordered_map>

#include "platform/foundation/text/Transliteration.h"
#include "platform/foundation/text/UTF16.h"

namespace NSString_Chinese {

namespace {

bool isChineseIdeograph(char16_t unit) { return unit >= 0x4E00 && unit <= 0x9FFF; }

// The reading of one ideograph, transliterated once (the transliterator costs microseconds a
// character; a list filtered at every keystroke asks for the same few hundred again and again).
const std::string& chineseReadingOf(char16_t unit) {
    static std::mutex mutex;
    static std::unordered_map<char16_t, std::string> readings;
    std::lock_guard lock(mutex);
    auto it = readings.find(unit);
    if (it == readings.end()) {
        it = readings.emplace(unit, platform::mandarinToLatin(platform::utf8(std::u16string(1, unit)))).first;
    }
    return it->second;
}

}  // namespace

bool containsChineseCharactor(std::string_view text) {
    for (char16_t unit : platform::utf16(text)) {
        if (isChineseIdeograph(unit)) return true;
    }
    return false;
}

std::string convertToPinYin(std::string_view text) {
    const std::u16string units = platform::utf16(text);
    std::u16string out;
    out.reserve(units.size() * 3);
    for (char16_t unit : units) {
        if (isChineseIdeograph(unit)) {
            out += platform::utf16(chineseReadingOf(unit));
        } else {
            out += unit;
        }
    }
    return platform::utf8(out);
}

}  // namespace NSString_Chinese
