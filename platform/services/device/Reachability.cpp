/*
 * Answers flag reads and sends change notifications from one shared state guarded by a mutex.
 * Monitors hold no flags of their own: a read goes through currentFlags() to the shared state,
 * which picks real or scripted flags. The scripted setters change that state and hand their lock
 * to announceChanges(), which compares each watched monitor with the flags it last had and queues
 * posts to the main queue.
 */
#include "platform/services/device/Reachability.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"

namespace {

using Flags = std::optional<SCNetworkReachabilityFlags>;

// One started monitor. The weak pointer keeps the watch from prolonging its life, identity is for
// comparing and is not dereferenced, and last is the value that later changes are measured
// against.
struct Watched {
    std::weak_ptr<Reachability> monitor;
    const Reachability* identity;
    Flags last;
};

class ReachabilityState : public NSObject {
public:
    std::mutex mutex;
    bool scripted = false;
    Flags addressFlags = kSCNetworkReachabilityFlagsReachable;
    std::map<std::string, Flags, std::less<>> hostFlags;
    std::vector<Watched> watched;

    // The caller must hold the mutex. Code that already holds it has to use this rather than
    // currentFlags(), which would lock the same non-recursive mutex again.
    Flags flagsLocked(const std::optional<std::string>& host) const {
        if (!scripted) {
            return platform::isNetworkReachable() ? Flags(kSCNetworkReachabilityFlagsReachable) : Flags(0u);
        }
        if (host) {
            // An entry holding nullopt is returned as it is, meaning the host cannot be read; the
            // address flags apply just when the host has no entry.
            if (auto it = hostFlags.find(*host); it != hostFlags.end()) return it->second;
        }
        return addressFlags;
    }
};

std::shared_ptr<ReachabilityState> state() {
    return platform::Singleton<ReachabilityState>::shared();
}

// After a change of the scripted flags: one notification per started monitor whose flags moved.
void announceChanges(const std::shared_ptr<ReachabilityState>& s, std::unique_lock<std::mutex>& lock) {
    std::vector<std::shared_ptr<Reachability>> changed;
    // Destroying a monitor does not take it off the list, so leftover entries are cleared here.
    std::erase_if(s->watched, [](const Watched& w) { return w.monitor.expired(); });
    for (Watched& w : s->watched) {
        auto monitor = w.monitor.lock();
        if (!monitor) continue;
        Flags now = s->flagsLocked(monitor->hostName());
        // The optionals are compared whole, so going from flags 0 to unreadable counts as a
        // change, while setting the same flags twice does not.
        if (now == w.last) continue;
        w.last = now;
        changed.push_back(monitor);
    }
    // Queuing works from the strong pointers collected above, so the mutex need not be held while
    // other code is called.
    lock.unlock();
    for (auto& monitor : changed) {
        std::weak_ptr<Reachability> weak = monitor;
        // The block runs later, so it holds the monitor weakly and asks again: one released or
        // stopped in the meantime posts nothing.
        dispatch_async(dispatch_get_main_queue(), [weak] {
            auto m = weak.lock();
            if (m && m->isNotifying()) {
                NSNotificationCenter::defaultCenter()->postNotificationName(kReachabilityChangedNotification, m);
            }
        });
    }
}

}  // namespace

// Works from bits: reachable plus connection required (2 + 4 = 6) is NotReachable; adding on
// demand (38) makes it Wi-Fi; adding intervention required (54) makes it NotReachable again.
NetworkStatus networkStatusForFlags(SCNetworkReachabilityFlags flags) {
    if (!(flags & kSCNetworkReachabilityFlagsReachable)) return NotReachable;
    NetworkStatus status = NotReachable;
    if (!(flags & kSCNetworkReachabilityFlagsConnectionRequired)) status = ReachableViaWiFi;
    if ((flags & (kSCNetworkReachabilityFlagsConnectionOnDemand | kSCNetworkReachabilityFlagsConnectionOnTraffic)) &&
        !(flags & kSCNetworkReachabilityFlagsInterventionRequired)) {
        status = ReachableViaWiFi;
    }
    // Tested last so that it overrides the result above: a reachable mobile network counts as WWAN
    // even when a connection is still required.
    if (flags & kSCNetworkReachabilityFlagsIsWWAN) status = ReachableViaWWAN;
    return status;
}

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
    return reachabilityWithAddress("0.0.0.0");
}

std::shared_ptr<Reachability> Reachability::reachabilityWithAddress(const std::string&) {
    // The address is ignored; a monitor without a host name reads the address flags.
    return alloc<Reachability>(std::nullopt);
}

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(const std::string& hostName) {
    return alloc<Reachability>(hostName);
}

Reachability::~Reachability() = default;

bool Reachability::getFlags(SCNetworkReachabilityFlags& flags) const {
    Flags now = platform::reachability::currentFlags(hostName_);
    // When the flags cannot be read, the caller's variable is left untouched.
    if (!now) return false;
    flags = *now;
    return true;
}

NetworkStatus Reachability::currentReachabilityStatus() const {
    SCNetworkReachabilityFlags flags = 0;
    return getFlags(flags) ? networkStatusForFlags(flags) : NotReachable;
}

bool Reachability::connectionRequired() const {
    SCNetworkReachabilityFlags flags = 0;
    return getFlags(flags) && (flags & kSCNetworkReachabilityFlagsConnectionRequired);
}

bool Reachability::startNotifier() {
    if (notifying_) return true;
    auto self = this->self<Reachability>();
    // The list needs a shared owner to watch weakly, so a monitor without one cannot start.
    if (!self) return false;
    auto s = state();
    std::lock_guard lock(s->mutex);
    // The current flags become the baseline under the same lock that adds the entry, so starting
    // posts nothing by itself and no change can slip in between.
    s->watched.push_back({self, this, s->flagsLocked(hostName_)});
    notifying_ = true;
    return true;
}

void Reachability::stopNotifier() {
    if (!notifying_) return;
    // Clearing this also silences notifications already queued, since their blocks check
    // isNotifying() before posting.
    notifying_ = false;
    auto s = state();
    std::lock_guard lock(s->mutex);
    std::erase_if(s->watched, [this](const Watched& w) { return w.identity == this; });
}

namespace platform::reachability {

void setNetwork(Network network) {
    SCNetworkReachabilityFlags flags = 0;
    if (network == Network::WiFi) flags = kSCNetworkReachabilityFlagsReachable;
    if (network == Network::WWAN) flags = kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN;
    platform::setNetworkReachable(network != Network::None);
    auto s = state();
    std::unique_lock lock(s->mutex);
    s->scripted = true;
    s->addressFlags = flags;
    // Without entries of their own, hosts follow the address flags just set, which gives all
    // monitors the same network.
    s->hostFlags.clear();
    announceChanges(s, lock);
}

void setAddressFlags(std::optional<SCNetworkReachabilityFlags> flags) {
    auto s = state();
    std::unique_lock lock(s->mutex);
    s->scripted = true;
    s->addressFlags = flags;
    announceChanges(s, lock);
}

void setHostFlags(const std::string& hostName, std::optional<SCNetworkReachabilityFlags> flags) {
    auto s = state();
    std::unique_lock lock(s->mutex);
    s->scripted = true;
    // nullopt is stored as an entry too, so this host becomes unreadable instead of following the
    // address flags.
    s->hostFlags[hostName] = flags;
    announceChanges(s, lock);
}

void reset() {
    auto s = state();
    std::lock_guard lock(s->mutex);
    // Posts nothing and leaves the watch list alone; a later scripted change is compared with the
    // flags each monitor last had.
    s->scripted = false;
    s->addressFlags = kSCNetworkReachabilityFlagsReachable;
    s->hostFlags.clear();
}

std::optional<SCNetworkReachabilityFlags> currentFlags(const std::optional<std::string>& hostName) {
    auto s = state();
    std::lock_guard lock(s->mutex);
    return s->flagsLocked(hostName);
}

}  // namespace platform::reachability
