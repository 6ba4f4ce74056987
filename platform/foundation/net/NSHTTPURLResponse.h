#pragma once
// The reply to a URL load: its URL (after redirects), MIME type and text encoding from
// "Content-Type", expected length; the HTTP form adds the status and all header fields.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/net/HTTPHeaderFields.h"
#include "platform/foundation/net/NSURL.h"

inline constexpr std::int64_t NSURLResponseUnknownLength = -1;

namespace platform {

struct ContentType {
    std::optional<std::string> mimeType;  // lower case
    std::optional<std::string> charset;
};
// Splits a "Content-Type" value ("text/html; charset=\"UTF-8\"").
ContentType parseContentType(std::string_view value);

}  // namespace platform

class NSURLResponse : public NSObject {
public:
    NSURLResponse(NSURLPtr url, std::optional<std::string> mimeType, std::int64_t expectedContentLength,
                  std::optional<std::string> textEncodingName);

    const NSURLPtr& URL() const { return url_; }
    // Lower-case "type/subtype"; nullopt when the reply named none.
    const std::optional<std::string>& MIMEType() const { return mimeType_; }
    // The "charset" parameter, without quotes; nullopt when absent.
    const std::optional<std::string>& textEncodingName() const { return textEncodingName_; }
    // NSURLResponseUnknownLength when the length is not known in advance (or is encoded).
    std::int64_t expectedContentLength() const { return expectedContentLength_; }

private:
    NSURLPtr url_;
    std::optional<std::string> mimeType_;
    std::int64_t expectedContentLength_;
    std::optional<std::string> textEncodingName_;
};

class NSHTTPURLResponse : public NSURLResponse {
public:
    // MIME type, encoding and expected length are read from the header fields.
    NSHTTPURLResponse(NSURLPtr url, int statusCode, platform::HTTPHeaderFields headerFields);

    int statusCode() const { return statusCode_; }
    const platform::HTTPHeaderFields& allHeaderFields() const { return headerFields_; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const {
        return headerFields_.value(field);
    }

    std::string description() const override;

private:
    NSHTTPURLResponse(NSURLPtr url, int statusCode, platform::HTTPHeaderFields&& headerFields,
                      platform::ContentType type);
    int statusCode_;
    platform::HTTPHeaderFields headerFields_;
};

using NSHTTPURLResponsePtr = std::shared_ptr<NSHTTPURLResponse>;
