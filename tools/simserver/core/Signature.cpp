#include "tools/simserver/core/Signature.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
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
    std::vector<icu::UnicodeString> pairs;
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
        const std::string pair = p.key + "=" + value;
        pairs.push_back(icu::UnicodeString::fromUTF8(icu::StringPiece(pair.data(), static_cast<std::int32_t>(pair.size()))));
    }
    // Literal comparison of UTF-16 code units, as the client sorts.
    std::sort(pairs.begin(), pairs.end(), [](const icu::UnicodeString& a, const icu::UnicodeString& b) { return a.compare(b) < 0; });
    std::string text;
    for (const auto& pair : pairs) text += utf8(pair);
    text += vkey;
    return platform::md5Hex(text);
}

}  // namespace simserver
