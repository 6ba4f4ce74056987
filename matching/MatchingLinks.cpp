/*
 * Fills link formats in one pass over the format, so a "%@" inside a value is never taken for a
 * placeholder.
 */
#include "matching/MatchingLinks.h"

namespace {

// Works byte by byte: "a b" becomes "a%20b", and a UTF-8 character of three bytes becomes three
// escapes. The bytes are unsigned, so the shift gives an index from 0 to 15.
std::string matchingLinksEncoded(std::string_view value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                                c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

}  // namespace

namespace MatchingLinks {

std::string link(std::string_view format, std::initializer_list<std::string_view> values) {
    std::string out;
    auto next = values.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@') {
            // With no value left the placeholder is dropped: "a%@b%@" with "x&" gives "ax%26b".
            if (next != values.end()) out += matchingLinksEncoded(*next++);
            ++i;
            continue;
        }
        out.push_back(format[i]);
    }
    return out;
}

}  // namespace MatchingLinks
