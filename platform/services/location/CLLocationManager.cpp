#include "platform/services/location/CLLocationManager.h"

#include <atomic>

#include "platform/foundation/base/Singleton.h"

namespace {

struct LocationSettings : NSObject {
    std::atomic<bool> enabled{true};
    std::atomic<int> status{kCLAuthorizationStatusNotDetermined};
};

std::shared_ptr<LocationSettings> locationSettings() {
    return platform::Singleton<LocationSettings>::shared();
}

}  // namespace

bool CLLocationManager::locationServicesEnabled() {
    return locationSettings()->enabled;
}

CLAuthorizationStatus CLLocationManager::authorizationStatus() {
    return static_cast<CLAuthorizationStatus>(locationSettings()->status.load());
}

namespace platform::location {

void setServicesEnabled(bool enabled) {
    locationSettings()->enabled = enabled;
}

void setAuthorizationStatus(CLAuthorizationStatus status) {
    locationSettings()->status = status;
}

void reset() {
    platform::Singleton<LocationSettings>::reset();
}

}  // namespace platform::location
