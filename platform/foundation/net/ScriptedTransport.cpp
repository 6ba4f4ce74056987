/*
 * Answers URL loads from scripted rules instead of the network. startLoad() picks the newest
 * matching rule under the mutex, copies its reply into a Pending and logs the request; the answer
 * then comes later through the main queue, by delay, release or time-out. These ways of ending a
 * load compete for one flag in Pending, so the client hears one outcome at most. Rules, log, held
 * requests and the pass-through base share the transport's mutex, which is let go before a client
 * is called or a network load is started.
 */
#include "platform/foundation/net/ScriptedTransport.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/net/URLError.h"

namespace platform {

// Walks both strings once and, on a mismatch, goes back to the latest "*" and lets it take one
// more character. Earlier stars need no second try, since whatever they could give up the latest
// one can take. An empty pattern matches empty text alone.
bool matchesWildcard(std::string_view pattern, std::string_view text) {
    // Iterative glob with backtracking to the last "*".
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        // Tested before the literal comparison, so a "*" in the pattern stays a wildcard even
        // where the text has a "*" too.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // With "**x" and "abx" the second star first takes nothing, then "a", then "ab", after
            // which "x" meets "x".
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The text is used up here, so a pattern with anything but stars left over, such as "/a*b*c"
    // against "/aXXbYY", fails.
    return p == pattern.size();
}

// A request waiting for its scripted answer.
struct ScriptedTransport::Pending : URLLoad, std::enable_shared_from_this<Pending> {
    NSURLRequestPtr request;
    std::shared_ptr<URLLoadClient> client;
    // A copy made when the rule matched: changing the rule later, or dropping it in reset(), does
    // not alter this answer.
    ScriptedRule::Reply reply;
    // Serves as an identity to compare and is not dereferenced, because reset() can destroy the
    // rule while the request still waits.
    const ScriptedRule* rule = nullptr;
    // Set by whichever comes first: cancel, time-out or answer. Only that winner touches client,
    // which therefore needs no lock.
    std::atomic<bool> done{false};
    // Weak, because the transport's held_ list owns Pending objects and a strong pointer back
    // would form a cycle.
    std::weak_ptr<ScriptedTransport> owner;

    void cancel() override {
        if (done.exchange(true)) return;
        client.reset();
        if (auto transport = owner.lock()) {
            std::lock_guard lock(transport->mutex_);
            // Drops the list's share at once, so a cancelled request does not stay in held_ until
            // the next release.
            std::erase_if(transport->held_, [this](const auto& p) { return p.get() == this; });
        }
    }

    // Claims the one delivery; false when cancelled or already answered.
    std::shared_ptr<URLLoadClient> claim() {
        if (done.exchange(true)) return nullptr;
        return std::move(client);
    }
};

namespace {

// "/path?query" of a URL ("/" for an empty path).
std::string pathAndQuery(const NSURL& url) {
    std::string target = url.percentEncodedPath();
    if (target.empty()) target.push_back('/');
    if (auto query = url.query()) target += "?" + *query;
    return target;
}

// Even a delay of zero goes through the main queue, so a client is not called back from inside
// startLoad().
void afterSeconds(double seconds, std::function<void()> block) {
    if (seconds <= 0) {
        dispatch_async(dispatch_get_main_queue(), std::move(block));
        return;
    }
    auto nanos = static_cast<std::int64_t>(std::llround(seconds * 1e9));
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, nanos), dispatch_get_main_queue(), std::move(block));
}

// Expects a client already taken with claim(). The scripted error is looked at first, then the
// status limit, then the length limit, so a reply that breaks a limit ends in a failure with no
// response or data reported before it.
void answer(ScriptedTransport::Pending& pending, const std::shared_ptr<URLLoadClient>& client) {
    const auto& reply = pending.reply;
    const NSURLPtr& url = pending.request->URL();
    if (reply.errorCode != 0) {
        client->loadDidFail(urlError(reply.errorCode, url));
        return;
    }
    const auto& limits = pending.request->responseLimits();
    if (limits.requiresSuccessStatus && (reply.status < 200 || reply.status > 299)) {
        client->loadDidFail(urlError(NSURLErrorBadServerResponse, url));
        return;
    }
    if (reply.body.length() > pending.request->maximumReplyLength()) {
        client->loadDidFail(urlError(NSURLErrorDataLengthExceedsMaximum, url));
        return;
    }
    HTTPHeaderFields headers = reply.headers;
    // Filled in from the real body length unless the rule scripted its own value, so a test can
    // still send a different one.
    if (!headers.contains("Content-Length")) headers.set("Content-Length", std::to_string(reply.body.length()));
    client->loadDidReceiveResponse(std::make_shared<NSHTTPURLResponse>(url, reply.status, std::move(headers)));
    // An empty body gives a response and a finish with no data call between them.
    if (!reply.body.empty()) client->loadDidReceiveData(reply.body);
    client->loadDidFinish();
}

}  // namespace

// The transport owns its rules, so a rule points back weakly.
ScriptedRule::ScriptedRule(std::weak_ptr<ScriptedTransport> owner, std::string method, std::string pattern)
    : owner_(std::move(owner)), method_(std::move(method)), pattern_(std::move(pattern)) {}

ScriptedRule& ScriptedRule::reply(int status, std::string body) {
    return replyData(status, NSData::fromString(body));
}

ScriptedRule& ScriptedRule::replyData(int status, NSData body) {
    reply_.status = status;
    reply_.body = std::move(body);
    // Undoes an earlier fail(), which answer() would otherwise put before the status and body.
    // Header fields, delay and hold are kept.
    reply_.errorCode = 0;
    return *this;
}

ScriptedRule& ScriptedRule::replyJson(int status, const Json& json) {
    if (!reply_.headers.contains("Content-Type")) reply_.headers.set("Content-Type", "application/json");
    return reply(status, json.dump());
}

ScriptedRule& ScriptedRule::header(std::string name, std::string value) {
    reply_.headers.set(name, std::move(value));
    return *this;
}

ScriptedRule& ScriptedRule::fail(long code) {
    reply_.errorCode = code;
    return *this;
}

ScriptedRule& ScriptedRule::after(double seconds) {
    reply_.delay = seconds;
    return *this;
}

ScriptedRule& ScriptedRule::hold() {
    reply_.hold = true;
    return *this;
}

ScriptedRule& ScriptedRule::whenBody(std::function<bool(const NSData&)> predicate) {
    // There is one predicate per rule: a second whenBody() or whenBodyContains() replaces the
    // first instead of adding to it.
    bodyPredicate_ = std::move(predicate);
    return *this;
}

ScriptedRule& ScriptedRule::whenBodyContains(std::string text) {
    return whenBody([text = std::move(text)](const NSData& body) { return body.string().find(text) != std::string::npos; });
}

ScriptedRule& ScriptedRule::times(int count) {
    // Zero matches nothing from the start. A negative count, the default, means no limit, since
    // startLoad() counts down from positive values alone.
    remaining_ = count;
    return *this;
}

void ScriptedRule::release() {
    if (auto owner = owner_.lock()) owner->releaseRule(this);
}

int ScriptedRule::hitCount() const {
    if (auto owner = owner_.lock()) {
        // startLoad() raises the count under the same mutex. Once the transport is gone, nothing
        // can raise it any more.
        std::lock_guard lock(owner->mutex_);
        return hits_;
    }
    return hits_;
}

// Called by startLoad() with the mutex held, so the body predicate runs under that lock too. It
// comes last, when method and URL already fit.
bool ScriptedRule::matches(const NSURLRequest& request) const {
    if (remaining_ == 0) return false;
    if (method_ != "*" && method_ != request.HTTPMethod()) return false;
    const NSURLPtr& url = request.URL();
    if (!url) return false;
    // The query is part of what a "/" pattern is compared with: "/V3/User/info" does not match a
    // request for "/V3/User/info?cid=1", but "/V3/User/info*" does.
    if (!pattern_.empty() && pattern_.front() == '/') {
        if (!matchesWildcard(pattern_, pathAndQuery(*url))) return false;
    } else if (!matchesWildcard(pattern_, url->absoluteString())) {
        return false;
    }
    if (bodyPredicate_) return bodyPredicate_(request.HTTPBody().value_or(NSData()));
    return true;
}

std::shared_ptr<ScriptedTransport> ScriptedTransport::shared() {
    return Singleton<ScriptedTransport>::shared();
}

ScriptedRule& ScriptedTransport::on(std::string method, std::string urlPattern) {
    std::lock_guard lock(mutex_);
    rules_.push_back(std::make_shared<ScriptedRule>(weak_from_this(), std::move(method), std::move(urlPattern)));
    // The rule lives behind a shared_ptr, so the reference outlasts growth of the vector and stays
    // good until reset() clears the rules.
    return *rules_.back();
}

void ScriptedTransport::install() {
    {
        std::lock_guard lock(mutex_);
        installed_ = true;
    }
    // Registers with the lock released, so the transport registry is not entered while mutex_ is
    // held.
    registerURLTransport(shared_from_this());
}

void ScriptedTransport::uninstall() {
    {
        std::lock_guard lock(mutex_);
        installed_ = false;
    }
    unregisterURLTransport(shared_from_this());
}

bool ScriptedTransport::isInstalled() const {
    std::lock_guard lock(mutex_);
    return installed_;
}

std::vector<ScriptedRequest> ScriptedTransport::requestLog() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<ScriptedRequest> ScriptedTransport::misses() const {
    std::lock_guard lock(mutex_);
    std::vector<ScriptedRequest> out;
    for (const auto& entry : log_) {
        if (!entry.matched) out.push_back(entry);
    }
    return out;
}

void ScriptedTransport::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

void ScriptedTransport::setPassThroughBase(std::optional<std::string> baseURL) {
    std::lock_guard lock(mutex_);
    passThroughBase_ = std::move(baseURL);
}

void ScriptedTransport::reset() {
    std::vector<std::shared_ptr<Pending>> held;
    {
        std::lock_guard lock(mutex_);
        rules_.clear();
        log_.clear();
        // Taken out of held_ first, because cancel() erases from that list and would disturb a
        // loop over it. Their clients get no callback.
        held.swap(held_);
        passThroughBase_.reset();
    }
    for (auto& pending : held) pending->cancel();
    uninstall();
}

bool ScriptedTransport::canHandleRequest(const NSURLRequest&) {
    return isInstalled();
}

std::shared_ptr<URLLoad> ScriptedTransport::startLoad(const NSURLRequestPtr& request,
                                                      std::shared_ptr<URLLoadClient> client) {
    auto pending = std::make_shared<Pending>();
    pending->request = request;
    pending->client = std::move(client);
    pending->owner = weak_from_this();

    std::optional<std::string> passThrough;
    {
        std::lock_guard lock(mutex_);
        ScriptedRequest entry{request->HTTPMethod(),
                              request->URL() ? request->URL()->absoluteString() : std::string(),
                              request->allHTTPHeaderFields(), request->HTTPBody(), Clock::monotonicTime(), false};
        // From the back, so that a test can override a general rule by adding a narrower one after
        // it.
        for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
            ScriptedRule& rule = **it;
            if (!rule.matches(*request)) continue;
            ++rule.hits_;
            // A rule with times(1) goes from 1 to 0 here, and matches() refuses it from then on.
            if (rule.remaining_ > 0) --rule.remaining_;
            pending->reply = rule.reply_;
            pending->rule = &rule;
            entry.matched = true;
            break;
        }
        if (!entry.matched && passThroughBase_ && request->URL()) {
            std::string target = pathAndQuery(*request->URL());
            std::string base = *passThroughBase_;
            if (!base.empty() && base.back() == '/' && !target.empty() && target.front() == '/') base.pop_back();
            passThrough = base + target;
            entry.matched = true;
        }
        log_.push_back(std::move(entry));
        // Queued under the same lock as the match, so held_ keeps arrival order and a release that
        // sees the hit also finds the request.
        if (pending->rule && pending->reply.hold) held_.push_back(pending);
    }

    if (passThrough) {
        // A copy, so the caller's request keeps its own URL.
        auto forwarded = request->mutableCopy();
        forwarded->setURL(NSURL::URLWithString(*passThrough));
        if (!forwarded->URL()) {
            pending->reply.errorCode = NSURLErrorBadURL;
            afterSeconds(0, [pending] { if (auto c = pending->claim()) answer(*pending, c); });
            return pending;
        }
        // claim() hands the client over to the network load. The caller gets that load back, so a
        // cancel reaches the network and not the spent Pending.
        auto load = startNetworkLoad(forwarded, pending->claim());
        return load;
    }
    if (!pending->rule) {
        log::warn("no scripted reply for {} {}", request->HTTPMethod(),
                  request->URL() ? request->URL()->absoluteString() : std::string("(no URL)"));
        pending->reply.errorCode = NSURLErrorResourceUnavailable;
        afterSeconds(0, [pending] { if (auto c = pending->claim()) answer(*pending, c); });
        return pending;
    }

    double timeout = request->timeoutInterval() > 0 ? request->timeoutInterval() : NSURLRequestDefaultTimeoutInterval;
    // A delay equal to the time-out counts as timed out: with both at 60 seconds the load fails
    // and no answer is scheduled.
    if (pending->reply.hold || pending->reply.delay >= timeout) {
        afterSeconds(timeout, [pending] {
            if (auto c = pending->claim()) c->loadDidFail(urlError(NSURLErrorTimedOut, pending->request->URL()));
        });
        // The time-out stays armed. If a release comes first, its claim() wins and the timer later
        // finds nothing to do; the other way round, the release finds nothing.
        if (pending->reply.hold) return pending;
    } else {
        afterSeconds(pending->reply.delay, [pending] {
            if (auto c = pending->claim()) answer(*pending, c);
        });
    }
    return pending;
}

void ScriptedTransport::deliver(const std::shared_ptr<Pending>& pending) {
    // The captured pointer keeps the request alive after releaseRule() has taken it out of held_.
    afterSeconds(0, [pending] {
        if (auto c = pending->claim()) answer(*pending, c);
    });
}

// A null rule stands for every rule. Requests are moved out under the lock and delivered after it,
// in the order they arrived.
void ScriptedTransport::releaseRule(const ScriptedRule* rule) {
    std::vector<std::shared_ptr<Pending>> released;
    {
        std::lock_guard lock(mutex_);
        for (auto it = held_.begin(); it != held_.end();) {
            if (rule == nullptr || (*it)->rule == rule) {
                released.push_back(*it);
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& pending : released) deliver(pending);
}

void ScriptedTransport::releaseAll() {
    releaseRule(nullptr);
}

}  // namespace platform
