/*
 * Turns text into forms fit for a request: an MD5 digest, percent-escaped text and a query string.
 * Both escapers run the standard escaping first and then replace further reserved characters one
 * at a time. Decoding undoes those extra escapes before the standard unescaping, and the query
 * builder passes its values through urlEncode2.
 */
#include "core/api/NSString+NSStringEx.h"

#include <array>
#include <utility>

#include "platform/foundation/crypto/Crypto.h"

namespace {

// The characters urlEncode2 escapes after the standard escaping, in the order it does so.
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kExtraEscapes{{
    {";", "%3B"}, {"/", "%2F"}, {"?", "%3F"}, {":", "%3A"}, {"@", "%40"}, {"&", "%26"},
    {"=", "%3D"}, {"+", "%2B"}, {"$", "%24"}, {",", "%2C"}, {"!", "%21"}, {"'", "%27"},
    {"(", "%28"}, {")", "%29"}, {"*", "%2A"}, {"-", "%2D"}, {"~", "%7E"}, {"_", "%5F"},
}};

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    return NSString::stringByReplacingOccurrencesOfString(text, from, to);
}

}  // namespace

namespace NSString_NSStringEx {

std::string md5(std::string_view text) {
    return platform::md5Hex(text);
}

std::optional<std::string> urlEncode(std::string_view text, NSStringEncoding encoding) {
    auto escaped = NSString::stringByAddingPercentEscapesUsingEncoding(text, encoding);
    if (!escaped) return std::nullopt;
    std::string out = replaced(*escaped, "/", "%2F");
    out = replaced(out, ":", "%3A");
    out = replaced(out, "+", "%2B");
    return replaced(out, "-", "%2D");
}

std::optional<std::string> urlEncode2(std::string_view text, NSStringEncoding encoding) {
    auto escaped = NSString::stringByAddingPercentEscapesUsingEncoding(text, encoding);
    if (!escaped) return std::nullopt;
    std::string out = *escaped;
    // Each pass rescans the whole text, earlier escapes included. That works because an escape
    // holds just "%", digits and capital letters, none of them in the table; a "%" entry would
    // escape earlier results again. "a=b c" is "a=b%20c" after the standard step and "a%3Db%20c"
    // here.
    for (const auto& [character, escape] : kExtraEscapes) out = replaced(out, character, escape);
    return out;
}

std::optional<std::string> urlDecode(std::string_view text, NSStringEncoding encoding) {
    std::string out(text);
    for (const auto& [character, escape] : kExtraEscapes) out = replaced(out, escape, character);
    return NSString::stringByReplacingPercentEscapesUsingEncoding(out, encoding);
}

std::optional<std::string> queryStringFromQueryDictionary(const std::optional<ValueDictionary>& dictionary,
                                                          bool withURLEncode) {
    if (!dictionary) return std::nullopt;
    std::string out;
    for (const auto& [key, value] : *dictionary) {
        std::string text = NSString::stringWithFormat("%@", value);
        if (withURLEncode) text = urlEncode2(text, NSUTF8StringEncoding).value_or(std::string());
        out += "&" + key + "=" + text;
    }
    // Pairs are added with a leading "&", so a=1 and b=2 build "&a=1&b=2", cut to "a=1&b=2". An
    // empty result is returned as it is, since substr(1) on it would throw.
    return out.empty() ? out : out.substr(1);
}

}  // namespace NSString_NSStringEx
