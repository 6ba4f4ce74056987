/*
 * Derives a reply's MIME type, charset and expected length from its header fields. The public HTTP
 * constructor parses "Content-Type" and delegates to a private one, which works out the length,
 * fills the base class and then takes over the fields. Values that are missing or malformed end up
 * as nullopt or as the unknown length, not as errors.
 */
#include "platform/foundation/net/NSHTTPURLResponse.h"

#include <charconv>

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::int64_t expectedLength(const platform::HTTPHeaderFields& fields) {
    auto encoding = fields.value("Content-Encoding");
    // With any other encoding, "Content-Length" counts the encoded bytes, not those left after
    // decoding.
    if (encoding && !platform::equalsIgnoringASCIICase(trim(*encoding), "identity")) return NSURLResponseUnknownLength;
    auto length = fields.value("Content-Length");
    if (!length) return NSURLResponseUnknownLength;
    std::string_view text = trim(*length);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number that fits: "12abc" stops early, a value too large sets ec,
    // and "-5" parses but is negative.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return NSURLResponseUnknownLength;
    return value;
}

}  // namespace

namespace platform {

ContentType parseContentType(std::string_view value) {
    ContentType out;
    std::size_t semi = value.find(';');
    std::string_view type = trim(value.substr(0, semi));
    if (!type.empty()) out.mimeType = asciiLowercase(type);
    while (semi != std::string_view::npos) {
        std::size_t next = value.find(';', semi + 1);
        // The last parameter has no following ";", so npos is passed on as the length, meaning the
        // rest of the text.
        std::string_view param = trim(value.substr(semi + 1, next == std::string_view::npos ? next : next - semi - 1));
        semi = next;
        auto eq = param.find('=');
        if (eq == std::string_view::npos) continue;
        if (!equalsIgnoringASCIICase(trim(param.substr(0, eq)), "charset")) continue;
        std::string_view charset = trim(param.substr(eq + 1));
        // The size check keeps a lone quote from being taken as both the opening and the closing
        // one.
        if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
            charset = charset.substr(1, charset.size() - 2);
        // An empty charset is ignored, and when several are given the last non-empty one wins.
        if (!charset.empty()) out.charset = std::string(charset);
    }
    return out;
}

}  // namespace platform

NSURLResponse::NSURLResponse(NSURLPtr url, std::optional<std::string> mimeType, std::int64_t expectedContentLength,
                             std::optional<std::string> textEncodingName)
    : url_(std::move(url)),
      mimeType_(std::move(mimeType)),
      expectedContentLength_(expectedContentLength),
      textEncodingName_(std::move(textEncodingName)) {}

// The cast only makes a reference and moves nothing yet. The fields are thus still intact when
// "Content-Type" is read, whichever argument is evaluated first.
NSHTTPURLResponse::NSHTTPURLResponse(NSURLPtr url, int statusCode, platform::HTTPHeaderFields headerFields)
    : NSHTTPURLResponse(std::move(url), statusCode, static_cast<platform::HTTPHeaderFields&&>(headerFields),
                        platform::parseContentType(headerFields.value("Content-Type").value_or(""))) {}

// The base class is initialized before the members, so expectedLength reads the fields before they
// are moved into headerFields_.
NSHTTPURLResponse::NSHTTPURLResponse(NSURLPtr url, int statusCode, platform::HTTPHeaderFields&& headerFields,
                                     platform::ContentType type)
    : NSURLResponse(std::move(url), std::move(type.mimeType), expectedLength(headerFields), std::move(type.charset)),
      statusCode_(statusCode),
      headerFields_(std::move(headerFields)) {}

std::string NSHTTPURLResponse::description() const {
    return "<NSHTTPURLResponse: " + (URL() ? URL()->absoluteString() : "(null)") + " status " +
           std::to_string(statusCode_) + ">";
}
