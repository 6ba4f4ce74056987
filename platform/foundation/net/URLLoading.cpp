/*
 * Starts URL loads, chooses what carries them and keeps track of those under way. Both start
 * functions prepare a copy of the request, wrap the client for counting and go through
 * startPreparedLoad, which either parks the load as a HeldLoad or passes it to routeLoad. That
 * picks a registered transport, the scripted transport or libcurl. Transports, user agent,
 * reachability and held loads share one LoadingState, whose mutex is let go before a transport, a
 * client or the engine is called, since these may call back into this code.
 */
#include "platform/foundation/net/URLLoading.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/CurlEngine.h"
#include "platform/foundation/net/HostLoads.h"
#include "platform/foundation/net/ReplyBody.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/net/URLError.h"
#include "platform/foundation/runloop/Dispatch.h"

namespace platform {

// Lets a client implement loadDidReceiveData alone. A client whose loadDidReceiveData calls this
// method, as CollectingLoadClient's does, must override this one too, or the two would call each
// other without end.
void URLLoadClient::loadDidReceiveBytes(const std::uint8_t* bytes, std::size_t length) {
    loadDidReceiveData(NSData(bytes, length));
}

bool URLLoadClient::loadShouldReceiveData(std::size_t, const std::weak_ptr<URLLoad>&) { return true; }

CollectingLoadClient::CollectingLoadClient(Completion completion)
    : completion_(std::move(completion)), body_(std::make_unique<ReplyBody>()) {}

CollectingLoadClient::~CollectingLoadClient() = default;

void CollectingLoadClient::loadDidReceiveResponse(const NSHTTPURLResponsePtr& response) {
    response_ = response;
    // Room for the declared length at once (the transport refused one over the request's
    // bound).
    if (response && response->expectedContentLength() > 0) {
        body_->expect(static_cast<std::uint64_t>(response->expectedContentLength()));
    }
}

void CollectingLoadClient::loadDidReceiveData(const NSData& chunk) { loadDidReceiveBytes(chunk.bytes(), chunk.length()); }

void CollectingLoadClient::loadDidReceiveBytes(const std::uint8_t* bytes, std::size_t length) {
    // One refused append is final: later chunks are skipped even if they would fit, so the body
    // can't end up with a gap in the middle.
    if (!refused_ && !body_->append(bytes, length)) refused_ = true;
}

void CollectingLoadClient::loadDidFinish() {
    // A refusal is reported only here, as the load runs on after it. If the load fails instead,
    // loadDidFail passes on that error and the refusal goes unmentioned.
    if (refused_) {
        end(std::nullopt, urlError(NSURLErrorDataLengthExceedsMaximum, response_ ? response_->URL() : nullptr,
                                   "no memory for the reply"));
        return;
    }
    end(body_->take(), nullptr);
}

void CollectingLoadClient::loadDidFail(const NSErrorPtr& error) { end(std::nullopt, error); }

void CollectingLoadClient::end(std::optional<NSData> body, NSErrorPtr error) {
    // Moved to a local, the completion is destroyed with what it captured once the call returns,
    // not when the client goes.
    if (auto completion = std::move(completion_)) completion(std::move(response_), std::move(body), std::move(error));
}

void ForwardingLoadClient::loadDidReceiveResponse(const NSHTTPURLResponsePtr& response) {
    client_->loadDidReceiveResponse(response);
}

void ForwardingLoadClient::loadDidReceiveData(const NSData& chunk) { client_->loadDidReceiveData(chunk); }

void ForwardingLoadClient::loadDidReceiveBytes(const std::uint8_t* bytes, std::size_t length) {
    client_->loadDidReceiveBytes(bytes, length);
}

bool ForwardingLoadClient::loadShouldReceiveData(std::size_t length, const std::weak_ptr<URLLoad>& load) {
    return client_->loadShouldReceiveData(length, load);
}

void ForwardingLoadClient::loadDidFinish() {
    client_->loadDidFinish();
    // Comes after the client's own callback, so that whatever the client queued there stands ahead
    // of what loadEnded queues. loadDidFail keeps the same order.
    loadEnded();
}

void ForwardingLoadClient::loadDidFail(const NSErrorPtr& error) {
    client_->loadDidFail(error);
    loadEnded();
}

namespace {

class HeldLoad;

// Where a prepared request goes: the transports (then libcurl), or libcurl straight.
enum class LoadRoute { Transports, Network };
std::shared_ptr<URLLoad> routeLoad(LoadRoute route, NSURLRequestPtr request, std::shared_ptr<URLLoadClient> client);
// The same, or held (see holdURLLoads).
std::shared_ptr<URLLoad> startPreparedLoad(LoadRoute route, NSURLRequestPtr request, std::shared_ptr<URLLoadClient> client);

struct LoadingState {
    std::mutex mutex;
    std::vector<std::shared_ptr<URLTransport>> transports;
    std::optional<std::string> userAgent;
    // Read and written without the mutex, unlike the other members, hence atomic.
    std::atomic<bool> reachable{true};
    bool held = false;
    std::vector<std::shared_ptr<HeldLoad>> heldLoads;  // in the order they were started
};

// constinit sets the counter up before any dynamic initializer runs, so the boot hook registered
// below can't meet it unconstructed.
constinit WorkCounter loadsCounted;

[[maybe_unused]] const bool kURLLoadsProbed = registerBootHook("URLLoading.workProbe", 0, [] {
    registerWorkProbe("url.loads", "load(s) under way", [] { return loadsCounted.count(); });
});

// A load counted as work under way until what its end handed to the main queue has run (so
// that a reply's next step is there before the count drops), or until the transport lets its
// client go without an end (a cancelled load). Callers hold the load itself only weakly, so
// the count lives with the client.
class CountedLoadClient final : public ForwardingLoadClient {
public:
    CountedLoadClient(std::shared_ptr<URLLoadClient> client, std::shared_ptr<WorkCounter::Token> token)
        : ForwardingLoadClient(std::move(client)), token_(std::move(token)) {}

private:
    void loadEnded() override {
        // The main queue runs in order: if the client's loadDidFinish queued a block, that block
        // runs first, with the load still counted, and the close follows. The block holds the
        // token itself, so it doesn't depend on this client living until then.
        dispatch_async(dispatch_get_main_queue(), [token = token_] { token->close(); });
    }

    std::shared_ptr<WorkCounter::Token> token_;
};

// Every load but background traffic, which waits for news, is counted.
template <class Start>
std::shared_ptr<URLLoad> startCounted(const NSURLRequest& request, std::shared_ptr<URLLoadClient> client, Start start) {
    // A null client must not be wrapped, as ForwardingLoadClient calls its client unchecked; it is
    // passed on as it is and the load goes uncounted.
    if (request.networkServiceType() == NSURLRequestNetworkServiceType::Background || !client) return start(std::move(client));
    return start(std::make_shared<CountedLoadClient>(std::move(client), loadsCounted.begin()));
}

// A singleton, so that each test starts reachable, with the default agent and no transports.
LoadingState& loadingState() {
    return *Singleton<LoadingState>::shared();
}

// A load that only fails, on the main queue's next turn (so that, on the virtual clock, the
// failure comes in order with the rest of the main queue's work).
class FailingLoad : public URLLoad {
public:
    void cancel() override { cancelled_ = true; }
    std::atomic<bool> cancelled_{false};
};

std::shared_ptr<URLLoad> failSoon(std::shared_ptr<URLLoadClient> client, NSErrorPtr error) {
    auto load = std::make_shared<FailingLoad>();
    dispatch_async(dispatch_get_main_queue(), [load, client = std::move(client), error = std::move(error)] {
        // Checked when the block runs, not when it is queued, so a cancel before that turn keeps
        // the client from hearing anything. The block's own reference keeps the load alive even if
        // the caller drops it.
        if (!load->cancelled_) client->loadDidFail(error);
    });
    return load;
}

// A load waiting for the release; once started, cancel goes to the real load.
class HeldLoad : public URLLoad {
public:
    HeldLoad(LoadRoute route, NSURLRequestPtr request, std::shared_ptr<URLLoadClient> client, bool onNetwork)
        : route_(route), request_(std::move(request)), client_(std::move(client)), onNetwork_(onNetwork) {}

    void cancel() override {
        std::shared_ptr<URLLoad> started;
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
            // Lets go of a client still waiting here. For a load already started the client has
            // moved on, and the real load is cancelled below, outside the lock.
            client_.reset();
            started = started_;
        }
        if (started) started->cancel();
    }

    void start() {
        std::shared_ptr<URLLoadClient> client;
        {
            std::lock_guard lock(mutex_);
            // A load cancelled or dropped while it waited ends here without a word to its client.
            if (cancelled_) return;
            client = std::move(client_);
        }
        // Called without the lock, since a transport may call the client at once and the client
        // may cancel this load; mutex_ isn't recursive, so that would deadlock.
        auto load = routeLoad(route_, request_, std::move(client));
        bool cancelledMeanwhile = false;
        {
            std::lock_guard lock(mutex_);
            started_ = load;
            // A cancel that came during routeLoad found started_ still null and could only set the
            // flag. It is caught up with here, or the real load would run on.
            cancelledMeanwhile = cancelled_;
        }
        if (cancelledMeanwhile && load) load->cancel();
    }

    bool isOnNetwork() const override {
        std::lock_guard lock(mutex_);
        // Before the start this is the forecast made when the load was held. Transports registered
        // or removed since can make the real answer differ.
        return started_ ? started_->isOnNetwork() : onNetwork_;
    }

    // Ends the wait for good: the client is released without a callback, and a later start returns
    // early.
    void drop() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        client_.reset();
    }

private:
    mutable std::mutex mutex_;
    const LoadRoute route_;
    NSURLRequestPtr request_;
    std::shared_ptr<URLLoadClient> client_;
    std::shared_ptr<URLLoad> started_;
    const bool onNetwork_;  // where it will go, as the transports stand when it was held
    bool cancelled_ = false;
};

}  // namespace

void registerURLTransport(const std::shared_ptr<URLTransport>& transport) {
    if (!transport) return;
    auto& s = loadingState();
    std::lock_guard lock(s.mutex);
    // Compared by pointer. Registering a transport again keeps its old place, so it doesn't move
    // ahead of those registered later.
    if (std::find(s.transports.begin(), s.transports.end(), transport) == s.transports.end())
        s.transports.push_back(transport);
}

void unregisterURLTransport(const std::shared_ptr<URLTransport>& transport) {
    auto& s = loadingState();
    std::lock_guard lock(s.mutex);
    std::erase(s.transports, transport);
}

std::shared_ptr<URLLoad> startURLLoad(const NSURLRequestPtr& original, std::shared_ptr<URLLoadClient> client) {
    NSURLRequestPtr request = prepareRequestForLoading(*original);
    // Wrapped for the host first and for the overall count second, so the overall count's wrapper
    // is the outer one and its loadEnded runs after the host's wrapper has had the end.
    client = countedToHost(*request, std::move(client));
    return startCounted(*request, std::move(client), [&](std::shared_ptr<URLLoadClient> counted) {
        // Reachability is asked before holding: while unreachable, a load fails on the main
        // queue's next turn even if loads are being held.
        if (!isNetworkReachable()) return failSoon(std::move(counted), urlError(NSURLErrorNotConnectedToInternet, request->URL()));
        return startPreparedLoad(LoadRoute::Transports, request, std::move(counted));
    });
}

std::shared_ptr<URLLoad> startNetworkLoad(const NSURLRequestPtr& original, std::shared_ptr<URLLoadClient> client) {
    NSURLRequestPtr request = prepareRequestForLoading(*original);
    client = countedToHost(*request, std::move(client));
    // No reachability check on this path: setNetworkReachable(false) doesn't stop these loads.
    // Holding still applies to them.
    return startCounted(*request, std::move(client), [&](std::shared_ptr<URLLoadClient> counted) {
        return startPreparedLoad(LoadRoute::Network, request, std::move(counted));
    });
}

// Held loads are included, as their client is wrapped before they are parked; background loads are
// not.
std::size_t loadsUnderWay() { return loadsCounted.count(); }

namespace {

std::shared_ptr<URLLoad> routeLoad(LoadRoute route, NSURLRequestPtr request, std::shared_ptr<URLLoadClient> client) {
    if (route == LoadRoute::Transports) {
        std::vector<std::shared_ptr<URLTransport>> transports;
        {
            auto& s = loadingState();
            std::lock_guard lock(s.mutex);
            // Newest first: with A registered before B, B is asked first and A only if B declines.
            // The copy lets canHandleRequest and startLoad run without the lock.
            transports.assign(s.transports.rbegin(), s.transports.rend());
        }
        for (auto& transport : transports) {
            // The client is moved only in the branch that returns, so a transport that declines
            // leaves it intact for the next.
            if (transport->canHandleRequest(*request)) return transport->startLoad(request, std::move(client));
        }
        if (settings().networkMode == NetworkMode::Scripted) {
            return ScriptedTransport::shared()->startLoad(request, std::move(client));
        }
    }
    return CurlEngine::shared().start(request, std::move(client));
}

std::shared_ptr<URLLoad> startPreparedLoad(LoadRoute route, NSURLRequestPtr request, std::shared_ptr<URLLoadClient> client) {
    auto& s = loadingState();
    std::vector<std::shared_ptr<URLTransport>> transports;
    bool held = false;
    {
        std::lock_guard lock(s.mutex);
        held = s.held;
        if (held && route == LoadRoute::Transports) transports = s.transports;
    }
    // The usual path: with nothing held, the transports are asked only once, in routeLoad.
    if (!held) return routeLoad(route, std::move(request), std::move(client));
    // Where it will go, as the transports stand now (asked outside the lock).
    bool onNetwork = route == LoadRoute::Network || settings().networkMode != NetworkMode::Scripted;
    // One willing transport is enough to make the forecast false, so the order doesn't matter
    // here. In scripted mode it is false from the start and none is asked.
    for (const auto& transport : transports) {
        if (onNetwork && transport->canHandleRequest(*request)) onNetwork = false;
    }
    {
        std::lock_guard lock(s.mutex);
        // Looked at again because the lock was open while the transports were asked. If a release
        // came in between, a load parked now would miss it and wait for the next one, so it is
        // routed at once.
        if (s.held) {
            auto load = std::make_shared<HeldLoad>(route, std::move(request), std::move(client), onNetwork);
            s.heldLoads.push_back(load);
            return load;
        }
    }
    return routeLoad(route, std::move(request), std::move(client));
}

}  // namespace

void holdURLLoads() {
    auto& s = loadingState();
    std::lock_guard lock(s.mutex);
    s.held = true;
}

namespace {

// Stops holding; the loads that waited, in their order.
std::vector<std::shared_ptr<HeldLoad>> endHolding() {
    std::vector<std::shared_ptr<HeldLoad>> waiting;
    auto& s = loadingState();
    std::lock_guard lock(s.mutex);
    s.held = false;
    // The swap hands each waiting load to one caller, so a load is started or dropped once even
    // when two releases meet.
    waiting.swap(s.heldLoads);
    return waiting;
}

}  // namespace

void releaseURLLoads() {
    // Runs after endHolding has let go of the state's mutex, which routeLoad takes again. Holding
    // is already off, so a load that a client starts from a callback is routed directly and
    // doesn't join the list being walked.
    for (auto& load : endHolding()) load->start();
}

void dropHeldURLLoads() {
    for (auto& load : endHolding()) load->drop();
}

bool urlLoadsHeld() {
    auto& s = loadingState();
    std::lock_guard lock(s.mutex);
    return s.held;
}

void cancelNetworkLoads() {
    // An engine never made has nothing to cancel (and libcurl stays unloaded).
    if (CurlEngine::exists()) CurlEngine::shared().cancelAll();
}

std::size_t networkLoadsUnderWay() {
    return CurlEngine::loadsUnderWay();
}

NSURLRequestPtr prepareRequestForLoading(const NSURLRequest& request) {
    // Works on a copy, so the caller's request stays as it was. Headers the caller set win over
    // the defaults below.
    auto prepared = request.mutableCopy();
    if (!prepared->valueForHTTPHeaderField("User-Agent")) {
        prepared->setValueForHTTPHeaderField(defaultUserAgent(), "User-Agent");
    }
    // Only a body sent with a method other than GET or HEAD gets the form type; a POST without a
    // body gets no Content-Type from here.
    if (prepared->HTTPBody() && !prepared->valueForHTTPHeaderField("Content-Type") &&
        prepared->HTTPMethod() != "GET" && prepared->HTTPMethod() != "HEAD") {
        prepared->setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
    }
    return prepared;
}

void setDefaultUserAgent(std::string userAgent) {
    auto& s = loadingState();
    std::lock_guard lock(s.mutex);
    s.userAgent = std::move(userAgent);
}

std::string defaultUserAgent() {
    auto& s = loadingState();
    {
        std::lock_guard lock(s.mutex);
        // An agent that was set wins. Otherwise the text is built anew on each call, so it follows
        // changes in the device settings.
        if (s.userAgent) return *s.userAgent;
    }
    const auto& device = settings();
    return "Kelo (" + device.deviceMachine + "; " + device.systemName + " " + device.systemVersion + ")";
}

void setNetworkReachable(bool reachable) {
    loadingState().reachable = reachable;
}

bool isNetworkReachable() {
    return loadingState().reachable;
}

void setAdditionalTrustedCertificates(std::string pem) {
    // Clearing certificates on an engine that doesn't exist would only create it, and
    // resetURLLoading clears them on every reset.
    if (pem.empty() && !CurlEngine::exists()) return;
    CurlEngine::shared().setAdditionalTrustedCertificates(std::move(pem));
}

void resetURLLoading() {
    // Stands before the block below because it takes the same mutex. It also turns holding off, so
    // loads started after the reset aren't parked.
    dropHeldURLLoads();
    auto& s = loadingState();
    {
        std::lock_guard lock(s.mutex);
        s.transports.clear();
        s.userAgent.reset();
    }
    s.reachable = true;
    setAdditionalTrustedCertificates({});
    setKindDeadlinesForTesting(0, 0);
    cancelNetworkLoads();
    ScriptedTransport::shared()->reset();
    resetHostLoads();
}

}  // namespace platform
