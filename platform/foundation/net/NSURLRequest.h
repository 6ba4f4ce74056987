#pragma once
// A URL load request and its mutable form. Loaders copy the request when a load is created,
// so changing a mutable request afterwards does not touch a load under way.
//
// There is no HTTP cache in this layer: every cache policy loads from the network.

#include <cstdint>
#include <limits>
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

// What the traffic is for. Background traffic waits for news (the push feed's long poll): it
// is not work a script waits for (DriverHooks.h).
enum class NSURLRequestNetworkServiceType {
    Default = 0,
    Background = 3,
};

inline constexpr double NSURLRequestDefaultTimeoutInterval = 60;

namespace platform {

// What a request is for. The kind bounds the reply and decides how redirects are followed;
// requests are API calls unless they say otherwise.
enum class URLRequestKind {
    API,     // the operator's JSON API: redirects only within the same scheme, host and port
    Upload,  // an upload to the API: its reply is a short JSON answer; redirects as API
    Media,   // images, voice and other downloads: redirects may change origin, without credentials
};

// The most a reply may hold, counted on the decoded bytes as they arrive. API replies are
// lists and settings of a few hundred kilobytes at most; 8 MiB leaves room and keeps the
// parse on the main thread bounded. An upload's reply is a status and an address. Media are
// photos and voice messages of a few megabytes.
inline constexpr std::uint64_t kAPIReplyMaximumLength = 8ull * 1024 * 1024;
inline constexpr std::uint64_t kUploadReplyMaximumLength = 1ull * 1024 * 1024;
inline constexpr std::uint64_t kMediaDownloadMaximumLength = 32ull * 1024 * 1024;
// A compressed reply may decode to at most this many times the bytes that came over the wire,
// once it is past the allowance. JSON and text shrink 5 to 20 times; only a bomb does more.
inline constexpr std::uint64_t kMaximumExpansionRatio = 100;
inline constexpr std::uint64_t kExpansionAllowance = 1ull * 1024 * 1024;
// The longest a request may take from start to end, whatever its idle time-out: twice the
// default idle time-out for API calls, five minutes for transfers (a photo over a slow link).
// A request whose idle time-out is longer gets that instead.
inline constexpr double kAPIRequestDeadline = 120;
inline constexpr double kTransferRequestDeadline = 300;
// For setTotalDeadline: no whole-request deadline at all. For a reply that is worth having
// however long it takes to arrive (the server has handed it out): only its idle time-out ends it.
inline constexpr double kNoRequestDeadline = std::numeric_limits<double>::infinity();
// The kinds' deadlines in force: the constants above unless a test set shorter ones (0: back to
// the constants), so that a deadline's effect is seen in a moment; a shortened one holds
// whatever the request's idle time-out. resetURLLoading restores them.
void setKindDeadlinesForTesting(double api, double transfer);
double kindDeadline(URLRequestKind kind);
// Redirects followed before the request fails with -1007.
inline constexpr int kMaximumRedirects = 5;

// Bounds a load's reply; downloads of images and media always carry them.
struct URLResponseLimits {
    std::uint64_t maximumBodyLength = 0;  // 0: the kind's bound; more fails with -1103
    bool requiresSuccessStatus = false;   // a status outside 200..299 fails with -1011
    // A compressed reply may expand at most kMaximumExpansionRatio times past the allowance.
    // False: only maximumBodyLength bounds it (a reply whose length bound is its only sound
    // limit, as a text repeated many times compresses far beyond any ratio).
    bool limitsExpansion = true;
};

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
    platform::URLRequestKind requestKind() const { return kind_; }
    NSURLRequestNetworkServiceType networkServiceType() const { return serviceType_; }
    // The reply's bound in force: the limits' own, else the kind's.
    std::uint64_t maximumReplyLength() const;
    // Seconds from start to end before the load fails with -1001 (0 in the setter: the kind's;
    // platform::kNoRequestDeadline: none).
    double totalDeadline() const;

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
    platform::URLRequestKind kind_ = platform::URLRequestKind::API;
    double totalDeadline_ = 0;
    NSURLRequestNetworkServiceType serviceType_ = NSURLRequestNetworkServiceType::Default;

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
    void setRequestKind(platform::URLRequestKind kind) { kind_ = kind; }
    void setTotalDeadline(double seconds) { totalDeadline_ = seconds; }
    void setNetworkServiceType(NSURLRequestNetworkServiceType type) { serviceType_ = type; }
    // The bounds every image or media download gets: a media request of at most
    // `maximumLength` bytes, 2xx only.
    void limitAsMediaDownload(std::uint64_t maximumLength = platform::kMediaDownloadMaximumLength) {
        kind_ = platform::URLRequestKind::Media;
        limits_ = {maximumLength, true};
    }
};

using NSURLRequestPtr = std::shared_ptr<NSURLRequest>;
using NSMutableURLRequestPtr = std::shared_ptr<NSMutableURLRequest>;
