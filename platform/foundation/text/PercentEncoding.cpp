/*
 * Escapes and unescapes percent sequences for several public entry points that share two workers.
 * Each escaping function supplies a predicate saying which characters stay, and escape() walks the
 * text by code point and encodes the rest. The unescaping functions differ only in the encoding
 * they hand to unescape(). Failure travels as nullopt, and the two functions that return a plain
 * string can dereference the result because they work in UTF-8.
 */
#include "platform/foundation/text/PercentEncoding.h"

#include <functional>

namespace {

// Indexed by a half byte, 0 to 15; the order of the digits is what makes the output right.
constexpr char kHex[] = "0123456789ABCDEF";

bool isAlphanumeric(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The range check must come before the narrowing cast: U+0141 cut to one byte would be 0x41 and
// match "A".
bool inList(char32_t c, std::string_view ascii) {
    return c < 0x80 && ascii.find(static_cast<char>(c)) != std::string_view::npos;
}

// Escapes every character for which keep() is false, encoding it in the given encoding first;
// nullopt when a character has no form in that encoding.
std::optional<std::string> escape(std::string_view text, NSStringEncoding encoding,
                                  const std::function<bool(char32_t)>& keep) {
    std::u16string units = platform::utf16(text);
    std::string out;
    out.reserve(text.size() * 3 / 2);
    for (std::size_t i = 0; i < units.size();) {
        std::size_t next;
        char32_t c = platform::codePointAt(units, i, &next);
        // Length in UTF-16 units: 2 for a surrogate pair, otherwise 1. It is both the slice to
        // encode and the step to the next character.
        const std::size_t len = next - i;
        if (keep(c)) {
            platform::appendCodePoint(out, c);
        } else {
            std::string one = platform::utf8(std::u16string_view(units).substr(i, len));
            // The bytes are already UTF-8 here, so that case skips the conversion and cannot fail.
            // Other encodings may refuse the character, which drops the whole result, not just
            // that character.
            auto bytes = encoding == NSUTF8StringEncoding ? std::optional<NSData>(NSData::fromString(one))
                                                          : NSString::dataUsingEncoding(one, encoding);
            if (!bytes) return std::nullopt;
            // One escape per encoded byte, high half first: 0xE4 becomes "%E4", so a three-byte
            // character takes nine characters.
            for (std::uint8_t b : bytes->vector()) {
                out += '%';
                out += kHex[b >> 4];
                out += kHex[b & 15];
            }
        }
        i += len;
    }
    return out;
}

// Replaces escapes: runs of escaped bytes are read in the encoding, the text between them is
// kept as it is.
std::optional<std::string> unescape(std::string_view text, NSStringEncoding encoding) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            std::size_t next = text.find('%', i);
            if (next == std::string_view::npos) next = text.size();
            out.append(text.substr(i, next - i));
            i = next;
            continue;
        }
        std::string bytes;
        // A whole run is gathered before decoding because one character may span several escapes;
        // "%E4" alone is not valid UTF-8, but "%E4%B8%AD" is.
        while (i < text.size() && text[i] == '%') {
            // Both digits must lie inside the text: for "%4" i + 2 is 2, equal to the size, so the
            // input is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = platform::hexDigitValue(text[i + 1]), lo = platform::hexDigitValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            bytes += static_cast<char>(hi << 4 | lo);
            i += 3;
        }
        auto decoded = NSString::initWithBytesEncoding(bytes, encoding);
        if (!decoded) return std::nullopt;
        out += *decoded;
    }
    // Text between escapes was copied unchecked, so the joined result is validated once at the
    // end.
    if (!platform::isValidUTF8(out)) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> CFURLCreateStringByAddingPercentEscapes(std::string_view text,
                                                                  std::string_view charactersToLeaveUnescaped,
                                                                  std::string_view legalURLCharactersToBeEscaped,
                                                                  NSStringEncoding encoding) {
    std::u16string leave = platform::utf16(charactersToLeaveUnescaped);
    return escape(text, encoding, [&](char32_t c) {
        // This test comes first, so a character in both lists stays unescaped. The limit keeps the
        // cast exact: U+10041 would otherwise be cut to U+0041 and match "A".
        if (c < 0x10000 && leave.find(static_cast<char16_t>(c)) != std::u16string::npos) return true;
        const bool legal = isAlphanumeric(c) || inList(c, "-._~") || inList(c, "!*'();:@&=+$,/?#[]");
        return legal && !inList(c, legalURLCharactersToBeEscaped);
    });
}

std::optional<std::string> NSString::stringByAddingPercentEscapesUsingEncoding(std::string_view s,
                                                                              NSStringEncoding encoding) {
    return escape(s, encoding, [](char32_t c) { return isAlphanumeric(c) || inList(c, "!$&'()*+,-./:;=?@_~"); });
}

std::string NSString::stringByAddingPercentEncodingWithAllowedCharacters(std::string_view s,
                                                                         const NSCharacterSet& allowed) {
    // In UTF-8 escape() has no path to nullopt, so the dereference has a value. Another encoding
    // here would break that.
    return *escape(s, NSUTF8StringEncoding, [&](char32_t c) { return allowed.longCharacterIsMember(c); });
}

std::optional<std::string> NSString::stringByRemovingPercentEncoding(std::string_view s) {
    return unescape(s, NSUTF8StringEncoding);
}

std::optional<std::string> NSString::stringByReplacingPercentEscapesUsingEncoding(std::string_view s,
                                                                                 NSStringEncoding encoding) {
    return unescape(s, encoding);
}

namespace platform {

std::string percentEscapedQueryValue(std::string_view text) {
    // Relies on the default encoding argument being UTF-8; with another one the result could be
    // empty and the dereference undefined.
    return *CFURLCreateStringByAddingPercentEscapes(text, "", kURLValueReservedCharacters);
}

}  // namespace platform
