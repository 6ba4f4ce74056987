#pragma once
// A URL load request and its mutable form. Loaders copy the request when a load is created,
// so changing a mutable request afterwards does not touch a load under way.
//
// There is no HTTP cache in this layer: every cache policy loads from the network.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/net/HTTPHeaderFields.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/values/NSData.h"

enum class NSURLRequestCachePolicy {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
};

inline constexpr double NSURLRequestDefaultTimeoutInterval = 60;

namespace platform {

// Bounds a load's reply; downloads of images and media always carry them.
struct URLResponseLimits {
    std::uint64_t maximumBodyLength = 0;  // 0: unbounded; more fails with -1103
    bool requiresSuccessStatus = false;   // a status outside 200..299 fails with -1011
};

inline constexpr std::uint64_t kMediaDownloadMaximumLength = 32ull * 1024 * 1024;

}  // namespace platform

class NSMutableURLRequest;

class NSURLRequest : public NSObject {
public:
    static std::shared_ptr<NSURLRequest> requestWithURL(
        NSURLPtr url, NSURLRequestCachePolicy policy = NSURLRequestCachePolicy::UseProtocolCachePolicy,
        double timeoutInterval = NSURLRequestDefaultTimeoutInterval);

    const NSURLPtr& URL() const { return url_; }
    // "GET" unless set.
    const std::string& HTTPMethod() const { return method_; }
    const platform::HTTPHeaderFields& allHTTPHeaderFields() const { return headers_; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const { return headers_.value(field); }
    // nullopt: no body (an empty body is a body).
    const std::optional<NSData>& HTTPBody() const { return body_; }
    double timeoutInterval() const { return timeoutInterval_; }
    NSURLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
    const platform::URLResponseLimits& responseLimits() const { return limits_; }

    std::shared_ptr<NSURLRequest> copy() const;
    std::shared_ptr<NSMutableURLRequest> mutableCopy() const;

    std::string description() const override;

    NSURLRequest() = default;

protected:
    NSURLPtr url_;
    std::string method_ = "GET";
    platform::HTTPHeaderFields headers_;
    std::optional<NSData> body_;
    double timeoutInterval_ = NSURLRequestDefaultTimeoutInterval;
    NSURLRequestCachePolicy cachePolicy_ = NSURLRequestCachePolicy::UseProtocolCachePolicy;
    platform::URLResponseLimits limits_;

    void assignFrom(const NSURLRequest& other);
};

class NSMutableURLRequest : public NSURLRequest {
public:
    static std::shared_ptr<NSMutableURLRequest> requestWithURL(
        NSURLPtr url, NSURLRequestCachePolicy policy = NSURLRequestCachePolicy::UseProtocolCachePolicy,
        double timeoutInterval = NSURLRequestDefaultTimeoutInterval);

    void setURL(NSURLPtr url) { url_ = std::move(url); }
    void setHTTPMethod(std::string method) { method_ = std::move(method); }
    // Sets or replaces a field (names compare without case); nullopt removes it.
    void setValueForHTTPHeaderField(std::optional<std::string> value, std::string_view field) {
        headers_.set(field, std::move(value));
    }
    // Appends to a field with ", ".
    void addValueForHTTPHeaderField(std::string_view value, std::string_view field) { headers_.add(field, value); }
    void setAllHTTPHeaderFields(platform::HTTPHeaderFields fields) { headers_ = std::move(fields); }
    void setHTTPBody(std::optional<NSData> body) { body_ = std::move(body); }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
    void setCachePolicy(NSURLRequestCachePolicy policy) { cachePolicy_ = policy; }
    void setResponseLimits(platform::URLResponseLimits limits) { limits_ = limits; }
    // The bounds every image or media download gets: at most `maximumLength` bytes, 2xx only.
    void limitAsMediaDownload(std::uint64_t maximumLength = platform::kMediaDownloadMaximumLength) {
        limits_ = {maximumLength, true};
    }
};

using NSURLRequestPtr = std::shared_ptr<NSURLRequest>;
using NSMutableURLRequestPtr = std::shared_ptr<NSMutableURLRequest>;
