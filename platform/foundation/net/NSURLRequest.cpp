/*
 * Builds and copies URL requests and works out the two bounds a load runs under: the longest reply
 * and the longest total time. For both, a value set on the request comes first and its kind's
 * constant last; the total time also looks at deadlines set for tests, kept in two process-wide
 * atomics. Both kinds of copy go through assignFrom, so setters called later on one request do not
 * change the other.
 */
#include "platform/foundation/net/NSURLRequest.h"

#include <algorithm>
#include <atomic>

namespace platform {

namespace {
std::atomic<double> g_apiDeadline{0};
std::atomic<double> g_transferDeadline{0};

// The kind's deadline a test set, or 0.
double shortenedDeadline(URLRequestKind kind) { return (kind == URLRequestKind::API ? g_apiDeadline : g_transferDeadline).load(); }
}  // namespace

void setKindDeadlinesForTesting(double api, double transfer) {
    g_apiDeadline = api;
    g_transferDeadline = transfer;
}

double kindDeadline(URLRequestKind kind) {
    if (const double set = shortenedDeadline(kind); set > 0) return set;
    return kind == URLRequestKind::API ? kAPIRequestDeadline : kTransferRequestDeadline;
}

}  // namespace platform

std::shared_ptr<NSURLRequest> NSURLRequest::requestWithURL(NSURLPtr url, NSURLRequestCachePolicy policy,
                                                           double timeoutInterval) {
    auto request = std::make_shared<NSURLRequest>();
    request->url_ = std::move(url);
    request->cachePolicy_ = policy;
    request->timeoutInterval_ = timeoutInterval;
    return request;
}

std::shared_ptr<NSMutableURLRequest> NSMutableURLRequest::requestWithURL(NSURLPtr url, NSURLRequestCachePolicy policy,
                                                                         double timeoutInterval) {
    auto request = std::make_shared<NSMutableURLRequest>();
    request->setURL(std::move(url));
    request->setCachePolicy(policy);
    request->setTimeoutInterval(timeoutInterval);
    return request;
}

// Each field is listed by hand: one added to the class but not here would fall back to its default
// in copy and mutableCopy, and so in the request of a session task.
void NSURLRequest::assignFrom(const NSURLRequest& other) {
    url_ = other.url_;
    method_ = other.method_;
    headers_ = other.headers_;
    body_ = other.body_;
    timeoutInterval_ = other.timeoutInterval_;
    cachePolicy_ = other.cachePolicy_;
    limits_ = other.limits_;
    kind_ = other.kind_;
    totalDeadline_ = other.totalDeadline_;
    serviceType_ = other.serviceType_;
}

std::uint64_t NSURLRequest::maximumReplyLength() const {
    if (limits_.maximumBodyLength > 0) return limits_.maximumBodyLength;
    switch (kind_) {
        case platform::URLRequestKind::Upload: return platform::kUploadReplyMaximumLength;
        case platform::URLRequestKind::Media: return platform::kMediaDownloadMaximumLength;
        case platform::URLRequestKind::API: break;
    }
    return platform::kAPIReplyMaximumLength;
}

double NSURLRequest::totalDeadline() const {
    // kNoRequestDeadline is infinity, which is above 0, so it is returned here ahead of a test's
    // deadline and the kind's.
    if (totalDeadline_ > 0) return totalDeadline_;
    // A test's shortened deadline holds as set; the kind's never cuts a longer idle time-out short.
    if (const double set = platform::shortenedDeadline(kind_); set > 0) return set;
    // An API request with an idle time-out of 200 s gets 200 rather than 120; with the default 60
    // it gets 120.
    return std::max(platform::kindDeadline(kind_), timeoutInterval_);
}

std::shared_ptr<NSURLRequest> NSURLRequest::copy() const {
    // The result is a plain NSURLRequest even when this one is mutable, so its holder has no
    // setters.
    auto request = std::make_shared<NSURLRequest>();
    request->assignFrom(*this);
    return request;
}

std::shared_ptr<NSMutableURLRequest> NSURLRequest::mutableCopy() const {
    auto request = std::make_shared<NSMutableURLRequest>();
    request->assignFrom(*this);
    return request;
}

std::string NSURLRequest::description() const {
    return "<" + className() + ": " + method_ + " " + (url_ ? url_->absoluteString() : "(null)") + ">";
}
