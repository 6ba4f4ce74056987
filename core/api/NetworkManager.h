#pragma once
// What kind of network the device is on, from the reachability flags of the internet
// connection (the all-zero IPv4 address).

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/base/NSObject.h"

class Reachability;

class NetworkManager : public NSObject {
public:
    enum : int { StatusNone = 0, StatusWiFi = 1, StatusWWAN = 4 };

    // Made once, under the class's lock.
    static std::shared_ptr<NetworkManager> sharedManager();

    // A fresh monitor's reading now: 0 not reachable, 1 Wi-Fi (any route but the mobile
    // network), 4 the mobile network.
    int checkNowNetWorkStatus() const;
    // The status of a set of flags (nullopt: they cannot be read).
    static int statusForFlags(const std::optional<std::uint32_t>& flags);

    void startObserver();
    void stopObserver();
    // Forgets the shared instance; the next sharedManager() makes a new one.
    void stopNetWorkWatch();

    const std::shared_ptr<Reachability>& reachablity() const { return reachablity_; }

    NetworkManager();
    ~NetworkManager() override;

private:
    std::shared_ptr<Reachability> reachablity_;
};
