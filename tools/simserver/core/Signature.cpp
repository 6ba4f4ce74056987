#include "tools/simserver/core/Signature.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>

#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/values/NSData.h"
#include "tools/simserver/core/ServerCrypto.h"

namespace simserver {

namespace {

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The run of whole characters (grapheme clusters) that covers the first `units` UTF-16 units.
std::int32_t coveringBoundary(icu::BreakIterator& characters, std::int32_t units) {
    const std::int32_t end = characters.following(units - 1);
    return end == icu::BreakIterator::DONE ? units : end;
}

// The next character of valid UTF-8 at `at` (which moves past it), as a number that orders as
// the character's UTF-16 units do: U+0000..U+D7FF as themselves, then the characters beyond
// U+FFFF (their first unit is a surrogate, 0xD800..0xDBFF), then U+E000..U+FFFF.
std::uint32_t utf16OrderOfNext(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && at + k < text.size(); ++k) {
        code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    }
    at += length;
    if (code >= 0xE000 && code <= 0xFFFF) return code + 0x200000;
    if (code >= 0x10000) return code + 0x10000;
    return code;
}

// Whether `a` sorts before `b` as UTF-16 strings compare unit by unit, without converting them:
// an uploaded file's pair holds megabytes.
bool beforeInUtf16Order(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const std::uint32_t x = utf16OrderOfNext(a, i), y = utf16OrderOfNext(b, j);
        if (x != y) return x < y;
    }
    return i >= a.size() && j < b.size();
}

}  // namespace

std::string requestKey(std::string_view actId, std::string_view ts, std::string_view salt) {
    const std::string input = upper(std::string(actId) + std::string(ts));
    const std::string first = upper(platform::md5Hex(input));
    return upper(platform::md5Hex(first + std::string(salt)));
}

std::string signatureValue(std::string_view text, std::size_t limit) {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    const auto L = static_cast<std::int32_t>(limit);
    if (limit < 1 || u.length() <= L) return std::string(text);
    // A cut that ends on the first half of a surrogate pair has no text; otherwise it stands.
    if (!U16_IS_LEAD(u.charAt(L - 1))) return utf8(u.tempSubString(0, L));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) return utf8(u.tempSubString(0, L - 1));
    characters->setText(u);
    std::string run = utf8(u.tempSubString(0, coveringBoundary(*characters, L)));
    if (L >= 2 && run.size() > limit) {
        // Step down until the whole characters fit in `limit` bytes of UTF-8 (or one unit is left).
        for (std::int32_t n = L - 1; n >= 1; --n) {
            run = utf8(u.tempSubString(0, coveringBoundary(*characters, n)));
            if (run.size() <= limit) break;
        }
    }
    return run;
}

std::optional<std::string> computeSignature(const std::vector<SignedParam>& params, std::string_view vkey,
                                            std::size_t limit) {
    std::vector<std::string> pairs;
    pairs.reserve(params.size());
    for (const SignedParam& p : params) {
        if (!isValidUtf8(p.key)) return std::nullopt;
        std::string value;
        if (p.binary) {
            value = NSData(p.value.data(), p.value.size()).description();
        } else {
            if (!isValidUtf8(p.value)) return std::nullopt;
            value = signatureValue(p.value, limit);
        }
        pairs.push_back(p.key + "=" + value);
    }
    // Literal comparison of UTF-16 code units, as the client sorts.
    std::sort(pairs.begin(), pairs.end(), beforeInUtf16Order);
    std::string text;
    for (const auto& pair : pairs) text += pair;
    text += vkey;
    return platform::md5Hex(text);
}

}  // namespace simserver
