/*
 * Builds requests that carry shared common headers, sends them on the shared session and reports
 * each outcome to a completion. The verb methods build with generatRequest and finish in send,
 * which answers a bad URL itself, passes the kinds RepeatedRequests holds to its waiting line, and
 * starts the rest at once. A counter token follows each request until its completion has run,
 * which is how a driver script can wait for idle. The API server test and the common headers are
 * read while a request is built, so later changes don't reach it.
 */
#include "core/api/HttpClient.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/api/KLBundleSettings.h"
#include "core/api/NSDictionary+URLEncoding.h"
#include "core/api/RepeatedRequests.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NetworkActivity.h"
#include "platform/foundation/net/NSURLSession.h"
#include "platform/foundation/net/URLError.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/foundation/text/NSString.h"

namespace {

class CommonHeaderTable : public NSObject {
public:
    // Guards fields; commonHeaders copies them under this lock, so a request is built without
    // holding it.
    std::mutex mutex;
    platform::HTTPHeaderFields fields;
};

// Set once by the API layer, read by every request: a plain atomic, so it is ready before any
// static initialiser runs and survives the singletons' resets.
constinit std::atomic<HttpClient::ApiServerTest> httpClientApiServerTest{nullptr};

// One request counts from its start until its completion ran, or until the loader drops it
// without answering.
constinit platform::WorkCounter httpClientInFlight;

// The constant exists for its initialiser, which registers the boot hook. The api.idle command
// looks at all work under way, not just requests, and answers "not yet" with a description until
// there is none.
[[maybe_unused]] const bool kHttpClientDriverHooks = platform::registerBootHook("HttpClient.driverHooks", 0, [] {
    platform::registerWorkProbe("api.requests", "request(s) in flight", [] { return HttpClient::apiRequestsInFlight(); });
    platform::registerDriverCommand("api.idle", "api.idle", [](const std::vector<std::string>&) {
        const auto work = platform::workUnderWay();
        if (!work.empty()) return platform::DriverCommandResult::notYet("api.idle: " + platform::describeWorkUnderWay(work));
        return platform::DriverCommandResult::done("idle");
    });
});

std::shared_ptr<CommonHeaderTable> table() {
    return platform::Singleton<CommonHeaderTable>::shared();
}

std::string withQuery(const std::string& url, const std::optional<ValueDictionary>& query) {
    // No "?" is added for a missing or empty query. The url must not have a query of its own,
    // because "?" is appended without looking.
    if (!query || query->empty()) return url;
    return url + "?" + NSDictionary_URLEncoding::encodeString(*query);
}

// Starts the request on the shared session; its completion runs on the main thread, then it
// stops counting.
void startTask(const NSURLRequestPtr& request, HttpClient::Completion completion,
               std::shared_ptr<platform::WorkCounter::Token> inFlight) {
    auto task = NSURLSession::sharedSession()->dataTaskWithRequest(
        request, [completion = std::move(completion), inFlight](const std::optional<NSData>& data, const NSHTTPURLResponsePtr&,
                                                                const NSErrorPtr& error) {
            // Captures by reference, which works because dispatch_sync waits until it has run; an
            // asynchronous dispatch would outlive these locals. The main thread calls it directly,
            // since a synchronous dispatch to its own queue would deadlock.
            auto deliver = [&] {
                // With an error the data is withheld, so a completion never gets both.
                if (completion) completion(error, error ? std::nullopt : data);
                // Closed only after the completion, so a follow-up request started inside it is
                // counted before this one ends and the count doesn't touch zero in between.
                inFlight->close();
            };
            if (NSThread::isMainThread()) deliver();
            else dispatch_sync(dispatch_get_main_queue(), deliver);
        });
    task->resume();
}

void sendWithBody(const std::string& url, const char* method, const std::optional<NSData>& body,
                  HttpClient::Completion completion) {
    auto request = HttpClient::generatRequest(url, method);
    // A null request is passed on as it is; send turns it into the bad URL report.
    if (request && body) request->setHTTPBody(*body);
    HttpClient::send(request, url, std::move(completion));
}

}  // namespace

std::size_t HttpClient::requestsInFlight() { return httpClientInFlight.count(); }

std::size_t HttpClient::apiRequestsInFlight() {
    // A negative activity count is raised to 0 first, because -1 cast to size_t would become a
    // huge number.
    return requestsInFlight() + static_cast<std::size_t>(std::max(0, platform::NetworkActivity::count()));
}

void HttpClient::setApiServerTest(ApiServerTest test) {
    httpClientApiServerTest.store(test);
}

void HttpClient::setCommonHeaders(const platform::HTTPHeaderFields& headers) {
    auto t = table();
    std::lock_guard lock(t->mutex);
    // Merges into the table: names not given here keep their earlier values.
    for (const auto& [name, value] : headers) t->fields.set(name, value);
}

platform::HTTPHeaderFields HttpClient::commonHeaders() {
    auto t = table();
    std::lock_guard lock(t->mutex);
    return t->fields;
}

NSMutableURLRequestPtr HttpClient::generatRequest(const std::string& url, const std::string& method) {
    auto nsurl = NSURL::URLWithString(url);
    if (!nsurl) return nullptr;
    auto request = NSMutableURLRequest::requestWithURL(nsurl);
    request->setHTTPMethod(method);
    const ApiServerTest isApiServer = httpClientApiServerTest.load();
    // Until a test has been set, no host counts as the API server, and the client information
    // header is left out of every request.
    const bool apiServer = isApiServer && isApiServer(*nsurl);
    for (const auto& [name, value] : commonHeaders()) {
        // Header names are case-insensitive, so any spelling of this one must be caught to keep
        // the client information from other hosts.
        if (!apiServer && platform::equalsIgnoringASCIICase(name, kClientInfoHeader)) continue;
        request->setValueForHTTPHeaderField(value, name);
    }
    return request;
}

void HttpClient::get(const std::string& url, const std::optional<ValueDictionary>& query, Completion completion) {
    std::string full = withQuery(url, query);
    send(generatRequest(full, "GET"), full, std::move(completion));
}

void HttpClient::post(const std::string& url, const std::optional<NSData>& body, Completion completion) {
    sendWithBody(url, "POST", body, std::move(completion));
}

void HttpClient::upload(const std::string& url, const NSData& body, Completion completion) {
    auto request = generatRequest(url, "POST");
    if (request) {
        // Bounded as an upload (a short reply, a longer deadline) whichever task carries it.
        request->setRequestKind(platform::URLRequestKind::Upload);
        request->setHTTPBody(body);
        // Set after the common headers, so these win over a common one of the same name. The
        // boundary must be the one the body was built with, or the server can't split the parts.
        request->setValueForHTTPHeaderField(
            NSString::stringWithFormat("multipart/form-data; boundary=%@", KLBundleSettings::multipartBoundary()),
            "Content-Type");
        // Counts bytes, not characters.
        request->setValueForHTTPHeaderField(NSString::stringWithFormat("%ld", static_cast<long>(body.length())),
                                            "Content-Length");
    }
    send(request, url, std::move(completion));
}

void HttpClient::del(const std::string& url, const std::optional<ValueDictionary>& query, Completion completion) {
    // The parameters travel in the URL, not in a body; the full URL also goes to send for its
    // error report.
    std::string full = withQuery(url, query);
    send(generatRequest(full, "DELETE"), full, std::move(completion));
}

void HttpClient::put(const std::string& url, const std::optional<NSData>& body, Completion completion) {
    sendWithBody(url, "PUT", body, std::move(completion));
}

void HttpClient::send(const NSURLRequestPtr& request, const std::string& url, Completion completion) {
    if (!request) {
        // Not a URL: the same report a loader gives, after the call returned.
        auto error = platform::urlError(NSURLErrorBadURL, nullptr, url);
        dispatch_async(dispatch_get_main_queue(), [completion = std::move(completion), error] {
            if (completion) completion(error, std::nullopt);
        });
        return;
    }
    if (const auto kind = RepeatedRequests::heldAs(request)) {
        // Counted from now: a script waits for it while it waits for a place too.
        auto inFlight = httpClientInFlight.begin();
        // Both start and expire need the completion, so they share one instance instead of each
        // holding a copy.
        auto shared = std::make_shared<Completion>(std::move(completion));
        RepeatedRequests::Waiting waiting;
        waiting.kind = *kind;
        waiting.timeout = request->timeoutInterval();
        // The inner completion captures place without using it, which keeps it alive for as long
        // as the session's handler exists.
        waiting.start = [request, shared, inFlight](RepeatedRequests::Place place) {
            startTask(request, [shared, place](const NSErrorPtr& error, const std::optional<NSData>& data) {
                if (*shared) (*shared)(error, data);
            }, inFlight);
        };
        // Nothing is sent on this path, so it reports the timeout and closes the token itself,
        // work that startTask does for a request that was started.
        waiting.expire = [request, shared, inFlight] {
            if (*shared) (*shared)(platform::urlError(NSURLErrorTimedOut, request->URL()), std::nullopt);
            inFlight->close();
        };
        RepeatedRequests::admit(std::move(waiting));
        return;
    }
    // The token is taken before the task starts, so there is no moment when the request runs
    // uncounted.
    startTask(request, std::move(completion), httpClientInFlight.begin());
}
