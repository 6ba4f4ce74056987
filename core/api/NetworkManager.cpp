/*
 * Reduces reachability flags to one of three states. The current state comes from a new monitor on
 * each check, while the monitor held by the instance serves only the start and stop of change
 * notifications.
 */
#include "core/api/NetworkManager.h"

#include "platform/foundation/base/Singleton.h"
#include "platform/services/device/Reachability.h"

std::shared_ptr<NetworkManager> NetworkManager::sharedManager() {
    return platform::Singleton<NetworkManager>::shared();
}

NetworkManager::NetworkManager() : reachablity_(Reachability::reachabilityForInternetConnection()) {}

NetworkManager::~NetworkManager() {
    if (reachablity_) reachablity_->stopNotifier();
}

int NetworkManager::statusForFlags(const std::optional<std::uint32_t>& flags) {
    if (!flags || !(*flags & kSCNetworkReachabilityFlagsReachable)) return StatusNone;
    // Tested before the connection-required flag, so a mobile route counts even when its
    // connection has yet to be made.
    if (*flags & kSCNetworkReachabilityFlagsIsWWAN) return StatusWWAN;
    if (!(*flags & kSCNetworkReachabilityFlagsConnectionRequired)) return StatusWiFi;
    const bool automatic =
        *flags & (kSCNetworkReachabilityFlagsConnectionOnDemand | kSCNetworkReachabilityFlagsConnectionOnTraffic);
    // Reachable, ConnectionRequired and ConnectionOnDemand together give 1, as traffic itself
    // brings the connection up; InterventionRequired added to them gives 0.
    if (automatic && !(*flags & kSCNetworkReachabilityFlagsInterventionRequired)) return StatusWiFi;
    return StatusNone;  // a connection only the user can make
}

int NetworkManager::checkNowNetWorkStatus() const {
    auto monitor = Reachability::reachabilityForInternetConnection();
    SCNetworkReachabilityFlags flags = 0;
    if (!monitor->getFlags(flags)) return StatusNone;
    return statusForFlags(flags);
}

void NetworkManager::startObserver() {
    reachablity_->startNotifier();
}

void NetworkManager::stopObserver() {
    reachablity_->stopNotifier();
}

void NetworkManager::stopNetWorkWatch() {
    // exists() goes first because shared() would make an instance just to compare it. Called on
    // any other instance, this leaves the shared one in place.
    if (platform::Singleton<NetworkManager>::exists() && platform::Singleton<NetworkManager>::shared().get() == this) {
        platform::Singleton<NetworkManager>::reset();
    }
}
