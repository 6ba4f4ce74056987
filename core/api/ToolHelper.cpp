/*
 * Turns request parameters into a signature: each one becomes a "name=value" text, the texts are
 * sorted and joined, the key goes last and the result is hashed. Text values pass through the cut
 * first, which counts UTF-16 units although the strings are UTF-8. Nothing is kept between calls;
 * the sort order and the cut both decide the digest, so changing either changes the signatures.
 */
#include "core/api/ToolHelper.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/UTF16.h"

namespace {

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

std::string wholeSequencesCovering(const std::string& text, NSUInteger units) {
    NSRange run = NSString::rangeOfComposedCharacterSequencesForRange(text, NSRange{0, units});
    return NSString::substringWithRange(text, run);
}

}  // namespace

std::string ToolHelper::cutForSignature(const std::string& text, long limit) {
    if (limit < 1) return text;
    const auto L = static_cast<NSUInteger>(limit);
    if (platform::utf16Length(text) <= L) return text;
    std::u16string units = platform::utf16(text);
    if (!isHighSurrogate(units[L - 1])) return platform::utf8(std::u16string_view(units).substr(0, L));
    // The cut would split a surrogate pair: cut at whole characters instead, and where that
    // run is longer than the limit in UTF-8 bytes, step back until it is not.
    std::string run = wholeSequencesCovering(text, L);
    if (L >= 2 && run.size() > L) {
        // With limit 3, "ab😀c" has its surrogate pair at units 3 and 4. The run over 3 units is
        // "ab😀", 6 bytes, so n = 2 is tried next and gives "ab".
        for (NSUInteger n = L - 1; n >= 1; --n) {
            run = wholeSequencesCovering(text, n);
            if (run.size() <= L || n == 1) break;
        }
    }
    return run;
}

std::string ToolHelper::signedValueText(const Value& value, long valueLenLimit) {
    if (const std::string* text = value.string()) return cutForSignature(*text, valueLenLimit);
    return value.description();
}

std::optional<std::string> ToolHelper::signature(const ValueDictionary* params, const std::optional<std::string>& key,
                                                 long valueLenLimit) {
    if (!params || !key) {
        if (!key) return std::nullopt;
        return platform::md5Hex(*key);
    }
    struct Pair {
        std::u16string order;
        std::string text;
    };
    std::vector<Pair> pairs;
    pairs.reserve(params->size());
    for (const auto& [name, value] : *params) {
        std::string text = name;
        text += '=';
        text += signedValueText(value, valueLenLimit);
        // Braces evaluate left to right, so the UTF-16 copy is made before the text is moved away.
        pairs.push_back({platform::utf16(text), std::move(text)});
    }
    // Whole pairs are compared, not names: "a1=x" comes before "a=x" because '1' (0x31) is below
    // '=' (0x3D).
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.order < b.order; });
    std::string joined;
    for (const Pair& pair : pairs) joined += pair.text;
    joined += *key;
    return platform::md5Hex(joined);
}
