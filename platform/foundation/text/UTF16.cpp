/*
 * Converts whole texts between UTF-8 and UTF-16 through ICU, and walks UTF-8 by code point where
 * only a count or a verdict is wanted. Both conversions allocate for the worst case, let ICU fill
 * the buffer and shrink it to the length reported. They return an empty text when ICU fails or the
 * input is too long for its 32-bit lengths. sanitizedUTF8 is built from the two: a round trip
 * replaces what is ill-formed.
 */
#include "platform/foundation/text/UTF16.h"

#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>

namespace platform {

std::u16string utf16(std::string_view utf8) {
    std::u16string out;
    if (utf8.empty()) return out;
    // UTF-16 never needs more units than UTF-8 has bytes.
    out.resize(utf8.size());
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    if (utf8.size() > static_cast<std::size_t>(INT32_MAX)) return {};
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                         static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    // Six bytes of "中文" reserve six units, of which two remain.
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string utf8(std::u16string_view utf16) {
    std::string out;
    if (utf16.empty()) return out;
    // A unit needs at most three bytes (a surrogate pair takes four for two units), so dividing
    // the limit by three keeps the buffer size within int32_t.
    if (utf16.size() > static_cast<std::size_t>(INT32_MAX / 3)) return {};
    out.resize(utf16.size() * 3);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf16.data(),
                       static_cast<int32_t>(utf16.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

NSUInteger utf16Length(std::string_view text) {
    NSUInteger units = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int64_t i = 0;
    const auto n = static_cast<int64_t>(text.size());
    while (i < n) {
        if (s[i] < 0x80) {
            ++i;
            ++units;
            continue;
        }
        UChar32 c;
        // The macro moves i past what it read and yields U+FFFD for ill-formed bytes, so the count
        // agrees with the length of utf16(text).
        U8_NEXT_OR_FFFD(s, i, n, c);
        units += c > 0xFFFF ? 2 : 1;
    }
    return units;
}

bool isValidUTF8(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int64_t i = 0;
    const auto n = static_cast<int64_t>(text.size());
    while (i < n) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        // Unlike the macro in utf16Length, this one gives a negative value for ill-formed bytes,
        // which is what tells them from a real U+FFFD.
        U8_NEXT(s, i, n, c);
        if (c < 0) return false;
    }
    return true;
}

std::string sanitizedUTF8(std::string_view bytes) {
    if (isValidUTF8(bytes)) return std::string(bytes);
    return utf8(utf16(bytes));
}

// The index must be below s.size(). For the pair D83D DE00 the result is U+1F600 and *next is i +
// 2.
char32_t codePointAt(std::u16string_view s, std::size_t i, std::size_t* next) {
    char32_t c = s[i];
    if (U16_IS_LEAD(c) && i + 1 < s.size() && U16_IS_TRAIL(s[i + 1])) {
        *next = i + 2;
        return U16_GET_SUPPLEMENTARY(c, s[i + 1]);
    }
    *next = i + 1;
    return c;
}

void appendCodePoint(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+4E2D splits into 4, 0x38 and 0x2D, which gives the bytes E4 B8 AD.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

NSRange clampedRange(NSRange range, NSUInteger length) {
    NSUInteger start = std::min(range.location, length);
    // Comparing with length - start avoids the sum of location and length, which could overflow.
    // With length 5, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
    NSUInteger end = range.length > length - start ? length : start + range.length;
    return {start, end - start};
}

}  // namespace platform
