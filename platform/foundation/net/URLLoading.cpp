#include "platform/foundation/net/URLLoading.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/CurlEngine.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/net/URLError.h"
#include "platform/foundation/runloop/Dispatch.h"

namespace platform {

namespace {

struct LoadingState {
    std::mutex mutex;
    std::vector<std::shared_ptr<URLTransport>> transports;
    std::optional<std::string> userAgent;
    std::atomic<bool> reachable{true};
};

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
        if (!load->cancelled_) client->loadDidFail(error);
    });
    return load;
}

}  // namespace

void registerURLTransport(const std::shared_ptr<URLTransport>& transport) {
    if (!transport) return;
    auto& s = loadingState();
    std::lock_guard lock(s.mutex);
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
    if (!isNetworkReachable()) return failSoon(std::move(client), urlError(NSURLErrorNotConnectedToInternet, request->URL()));
    std::vector<std::shared_ptr<URLTransport>> transports;
    {
        auto& s = loadingState();
        std::lock_guard lock(s.mutex);
        transports.assign(s.transports.rbegin(), s.transports.rend());
    }
    for (auto& transport : transports) {
        if (transport->canHandleRequest(*request)) return transport->startLoad(request, std::move(client));
    }
    if (settings().networkMode == NetworkMode::Scripted) {
        return ScriptedTransport::shared()->startLoad(request, std::move(client));
    }
    return startNetworkLoad(request, std::move(client));
}

std::shared_ptr<URLLoad> startNetworkLoad(const NSURLRequestPtr& request, std::shared_ptr<URLLoadClient> client) {
    return CurlEngine::shared().start(prepareRequestForLoading(*request), std::move(client));
}

void cancelNetworkLoads() {
    CurlEngine::shared().cancelAll();
}

std::size_t networkLoadsUnderWay() {
    return CurlEngine::shared().loadsUnderWay();
}

NSURLRequestPtr prepareRequestForLoading(const NSURLRequest& request) {
    auto prepared = request.mutableCopy();
    if (!prepared->valueForHTTPHeaderField("User-Agent")) {
        prepared->setValueForHTTPHeaderField(defaultUserAgent(), "User-Agent");
    }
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
    CurlEngine::shared().setAdditionalTrustedCertificates(std::move(pem));
}

void resetURLLoading() {
    auto& s = loadingState();
    {
        std::lock_guard lock(s.mutex);
        s.transports.clear();
        s.userAgent.reset();
    }
    s.reachable = true;
    CurlEngine::shared().setAdditionalTrustedCertificates({});
    CurlEngine::shared().cancelAll();
    ScriptedTransport::shared()->reset();
}

}  // namespace platform
