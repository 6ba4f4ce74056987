#pragma once
// The reachability monitor: the network's reachability flags for an address (the internet
// connection is the all-zero IPv4 address) or for a host name, its status, and a change
// notification on the main run loop while its notifier runs.
//
// Where the flags come from (platform::reachability):
// - real mode (the default): reachable by Wi-Fi unless URL loading is set offline
//   (platform::setNetworkReachable); no outside host is ever probed;
// - scripted mode: the flags a test sets, for every address monitor and per host name, or
//   "cannot be read". Each change posts kReachabilityChangedNotification exactly once for every
//   started monitor whose flags changed, on the main queue, with that monitor as its object.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"

using SCNetworkReachabilityFlags = std::uint32_t;
enum : SCNetworkReachabilityFlags {
    kSCNetworkReachabilityFlagsTransientConnection = 1u << 0,
    kSCNetworkReachabilityFlagsReachable = 1u << 1,
    kSCNetworkReachabilityFlagsConnectionRequired = 1u << 2,
    kSCNetworkReachabilityFlagsConnectionOnTraffic = 1u << 3,
    kSCNetworkReachabilityFlagsInterventionRequired = 1u << 4,
    kSCNetworkReachabilityFlagsConnectionOnDemand = 1u << 5,
    kSCNetworkReachabilityFlagsIsLocalAddress = 1u << 16,
    kSCNetworkReachabilityFlagsIsDirect = 1u << 17,
    kSCNetworkReachabilityFlagsIsWWAN = 1u << 18,
};

enum NetworkStatus {
    NotReachable = 0,
    ReachableViaWiFi = 1,
    ReachableViaWWAN = 2,
};

inline constexpr const char* kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

class Reachability : public NSObject {
public:
    // The all-zero IPv4 address.
    static std::shared_ptr<Reachability> reachabilityForInternetConnection();
    // Any IPv4 address (given as its dotted text); every address answers as the internet
    // connection does.
    static std::shared_ptr<Reachability> reachabilityWithAddress(const std::string& dottedAddress = "0.0.0.0");
    static std::shared_ptr<Reachability> reachabilityWithHostName(const std::string& hostName);

    // False when the flags cannot be read.
    bool getFlags(SCNetworkReachabilityFlags& flags) const;
    NetworkStatus currentReachabilityStatus() const;
    bool connectionRequired() const;

    // Posts kReachabilityChangedNotification on the main queue at each change until stopped.
    bool startNotifier();
    void stopNotifier();
    bool isNotifying() const { return notifying_; }

    // nullopt for an address monitor.
    const std::optional<std::string>& hostName() const { return hostName_; }

    explicit Reachability(std::optional<std::string> hostName) : hostName_(std::move(hostName)) {}
    ~Reachability() override;

private:
    std::optional<std::string> hostName_;
    bool notifying_ = false;
};

// The status the monitor's flags give: not reachable; Wi-Fi when no connection is required,
// or when one made on demand or on traffic needs no user; the mobile network when IsWWAN.
NetworkStatus networkStatusForFlags(SCNetworkReachabilityFlags flags);

namespace platform::reachability {

enum class Network { WiFi, WWAN, None };

// Scripted mode with the same network for every monitor (address and hosts); also switches URL
// loading on or off to match.
void setNetwork(Network network);
// Scripted mode with exact flags: for the address monitors, or for one host name (a host
// without flags of its own follows the address monitors). nullopt: cannot be read.
void setAddressFlags(std::optional<SCNetworkReachabilityFlags> flags);
void setHostFlags(const std::string& hostName, std::optional<SCNetworkReachabilityFlags> flags);
// Back to real mode (what resetAllSingletons() does as well).
void reset();

// The flags a monitor reads now (nullopt: cannot be read).
std::optional<SCNetworkReachabilityFlags> currentFlags(const std::optional<std::string>& hostName);

}  // namespace platform::reachability
