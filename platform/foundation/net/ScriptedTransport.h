#pragma once
// Replies without a network, for tests and scripted runs: rules match a method and a URL
// pattern (and optionally the body) and answer with a status, header fields and a body, after
// a delay on the one clock, when released, or with an error. Every request is logged.
//
// Active when the network mode is Scripted (PlatformSettings) or after install(). A request no
// rule matches is logged as a miss and fails with -1008, unless a pass-through base URL is
// set: then it goes over the network to that base (a 127.0.0.1 peer) with its path and query.
//
// URL patterns: "*" matches any run of characters. A pattern that begins with "/" is matched
// against the path and query of the URL ("/V3/User/*"); any other against the whole URL.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/values/Json.h"

namespace platform {

// One request as the transport saw it.
struct ScriptedRequest {
    std::string method;
    std::string url;
    HTTPHeaderFields headerFields;
    std::optional<NSData> body;
    double time = 0;       // monotonic clock seconds when it arrived
    bool matched = false;  // a rule answered it (or it was passed through)

    std::string bodyString() const { return body ? body->string() : std::string(); }
};

class ScriptedTransport;

class ScriptedRule {
public:
    // The reply; the default is 200 with an empty body.
    ScriptedRule& reply(int status, std::string body = {});
    ScriptedRule& replyData(int status, NSData body);
    // The JSON text of `json` with "Content-Type: application/json" unless one is set.
    ScriptedRule& replyJson(int status, const Json& json);
    ScriptedRule& header(std::string name, std::string value);
    // Answers with this NSURLErrorDomain code instead of a reply.
    ScriptedRule& fail(long code);
    // Answers this many seconds after the request, on the clock (virtual in tests). A delay
    // beyond the request's time-out makes it fail with -1001 when the time-out passes.
    ScriptedRule& after(double seconds);
    // Holds matching requests until release() (the time-out still applies).
    ScriptedRule& hold();
    // Matches only when the predicate accepts the body (no body: empty data).
    ScriptedRule& whenBody(std::function<bool(const NSData&)> predicate);
    // Matches only requests whose body contains the text.
    ScriptedRule& whenBodyContains(std::string text);
    // Answers this many requests, then matches no more.
    ScriptedRule& times(int count);

    // Answers every request this rule holds, in arrival order.
    void release();
    int hitCount() const;

    ScriptedRule(std::weak_ptr<ScriptedTransport> owner, std::string method, std::string pattern);

private:
    friend class ScriptedTransport;
    struct Reply {
        int status = 200;
        HTTPHeaderFields headers;
        NSData body;
        long errorCode = 0;
        double delay = 0;
        bool hold = false;
    };
    bool matches(const NSURLRequest& request) const;

    std::weak_ptr<ScriptedTransport> owner_;
    std::string method_;
    std::string pattern_;
    std::function<bool(const NSData&)> bodyPredicate_;
    Reply reply_;
    int remaining_ = -1;
    int hits_ = 0;
};

class ScriptedTransport : public URLTransport, public std::enable_shared_from_this<ScriptedTransport> {
public:
    // The transport that answers in the Scripted network mode.
    static std::shared_ptr<ScriptedTransport> shared();

    // A new rule; newer rules are asked first. `method` "*" matches any method.
    ScriptedRule& on(std::string method, std::string urlPattern);

    // Answers every request (registers as a transport) until uninstall().
    void install();
    void uninstall();
    bool isInstalled() const;

    std::vector<ScriptedRequest> requestLog() const;
    std::vector<ScriptedRequest> misses() const;
    void clearLog();

    // Unmatched requests go to this base ("http://127.0.0.1:port"); nullopt: they fail.
    void setPassThroughBase(std::optional<std::string> baseURL);

    // Answers every held request of every rule.
    void releaseAll();
    // No rules, no log, no held requests, no pass-through; not installed.
    void reset();

    bool canHandleRequest(const NSURLRequest& request) override;
    std::shared_ptr<URLLoad> startLoad(const NSURLRequestPtr& request, std::shared_ptr<URLLoadClient> client) override;

    struct Pending;

private:
    friend class ScriptedRule;
    void releaseRule(const ScriptedRule* rule);
    void deliver(const std::shared_ptr<Pending>& pending);

    mutable std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<ScriptedRule>> rules_;
    std::vector<ScriptedRequest> log_;
    std::vector<std::shared_ptr<Pending>> held_;
    std::optional<std::string> passThroughBase_;
    bool installed_ = false;
};

// Whether `text` matches a pattern in which "*" stands for any run of characters.
bool matchesWildcard(std::string_view pattern, std::string_view text);

}  // namespace platform
