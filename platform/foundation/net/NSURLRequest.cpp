#include "platform/foundation/net/NSURLRequest.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<double> g_apiDeadline{0};
std::atomic<double> g_transferDeadline{0};
}  // namespace

void setKindDeadlinesForTesting(double api, double transfer) {
    g_apiDeadline = api;
    g_transferDeadline = transfer;
}

double kindDeadline(URLRequestKind kind) {
    const double set = (kind == URLRequestKind::API ? g_apiDeadline : g_transferDeadline).load();
    if (set > 0) return set;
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
    if (totalDeadline_ > 0) return totalDeadline_;
    const double deadline = platform::kindDeadline(kind_);
    // The kind's never cuts a longer idle time-out short; a test's shortened one holds as set.
    const bool shortened = (kind_ == platform::URLRequestKind::API ? platform::g_apiDeadline : platform::g_transferDeadline).load() > 0;
    return !shortened && timeoutInterval_ > deadline ? timeoutInterval_ : deadline;
}

std::shared_ptr<NSURLRequest> NSURLRequest::copy() const {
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
