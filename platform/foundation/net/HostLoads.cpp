/*
 * Keeps a process-wide tally of non-media loads per host and tells observers when one ends.
 * countedToHost wraps a load's client in a HostCountedClient, which adds to the tally when built
 * and takes itself off once, at its end or its destruction. One mutex guards the tallies and the
 * observers, and observers are called after it is released.
 */
#include "platform/foundation/net/HostLoads.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/net/URLLoading.h"

namespace platform {

namespace {

// The flag stays true after the count falls back to zero, until resetHostLoads drops the entry.
struct HostTally {
    std::size_t underWay = 0;
    bool served = false;
};

struct HostLoadsState {
    std::mutex mutex;
    std::map<std::string, HostTally> hosts;
    std::map<std::uint64_t, OtherLoadEnded> observers;
    std::uint64_t nextObserver = 1;
};

// Never destroyed: loads may end, and queues let go of their observers, during exit.
HostLoadsState& state() {
    static auto* s = new HostLoadsState;
    return *s;
}

// Counted while it lives, until its end was heard.
class HostCountedClient final : public ForwardingLoadClient {
public:
    HostCountedClient(std::string host, std::shared_ptr<URLLoadClient> client)
        : ForwardingLoadClient(std::move(client)), host_(std::move(host)) {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        auto& tally = s.hosts[host_];
        ++tally.underWay;
        tally.served = true;
    }
    ~HostCountedClient() override { loadEnded(); }
    HostCountedClient(const HostCountedClient&) = delete;
    HostCountedClient& operator=(const HostCountedClient&) = delete;

private:
    void loadEnded() override {
        // Both the end of the load and the destructor come here, possibly on different threads.
        // The exchange lets just the first one through, so a load is taken off once and reported
        // once.
        if (!counted_.exchange(false)) return;
        auto& s = state();
        // The observers are copied so that they can run without the lock and may call back into
        // these functions. One that is removed after the copy can therefore still be called once
        // more.
        std::vector<OtherLoadEnded> observers;
        {
            std::lock_guard lock(s.mutex);
            // A reset may have forgotten the host meanwhile.
            auto it = s.hosts.find(host_);
            // The check for zero keeps the unsigned count from wrapping round to a huge number.
            if (it != s.hosts.end() && it->second.underWay > 0) --it->second.underWay;
            for (const auto& [id, observer] : s.observers) observers.push_back(observer);
        }
        for (const auto& observer : observers) observer(host_);
    }

    const std::string host_;
    std::atomic<bool> counted_{true};
};

}  // namespace

std::string connectionHostKey(const NSURL& url) {
    const auto host = url.host();
    if (!host || host->empty()) return {};
    const bool secure = url.scheme().value_or("") == "https";
    return *host + ":" + std::to_string(url.port().value_or(secure ? 443 : 80));
}

std::size_t otherLoadsToHost(const std::string& hostKey) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // A lookup with find adds no entry for a host that was never seen.
    auto it = s.hosts.find(hostKey);
    return it == s.hosts.end() ? 0 : it->second.underWay;
}

bool hostServesOtherLoads(const std::string& hostKey) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.hosts.find(hostKey);
    return it != s.hosts.end() && it->second.served;
}

std::uint64_t observeOtherLoadEnds(OtherLoadEnded observer) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Ids start at 1 and are not reused after an observer is removed.
    const std::uint64_t id = s.nextObserver++;
    s.observers.emplace(id, std::move(observer));
    return id;
}

void stopObservingOtherLoadEnds(std::uint64_t id) {
    auto& s = state();
    // Declared before the lock, it is destroyed after it. Destroying the observer may run code
    // that calls back here, which would deadlock on this mutex.
    OtherLoadEnded gone;  // let go of outside the lock
    std::lock_guard lock(s.mutex);
    auto it = s.observers.find(id);
    if (it == s.observers.end()) return;
    gone = std::move(it->second);
    s.observers.erase(it);
}

std::shared_ptr<URLLoadClient> countedToHost(const NSURLRequest& request, std::shared_ptr<URLLoadClient> client) {
    if (!client || request.requestKind() == URLRequestKind::Media || !request.URL()) return client;
    std::string host = connectionHostKey(*request.URL());
    if (host.empty()) return client;
    return std::make_shared<HostCountedClient>(std::move(host), std::move(client));
}

// Clients still alive find no entry when they end, but they still notify the observers.
void resetHostLoads() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.hosts.clear();
}

}  // namespace platform
