/*
 * Hands out the one shared manager and answers whether the app may locate, from the system's
 * switch and the app's own authorization.
 */
#include "map/LocationManager.h"

#include "platform/foundation/base/Singleton.h"
#include "platform/services/location/CLLocationManager.h"

std::shared_ptr<LocationManager> LocationManager::sharedInstance() {
    return platform::Singleton<LocationManager>::shared();
}

bool LocationManager::isLocationServiceOpen() {
    if (!CLLocationManager::locationServicesEnabled()) return false;
    const CLAuthorizationStatus status = CLLocationManager::authorizationStatus();
    // Not determined, restricted and denied all count as closed.
    return status == kCLAuthorizationStatusAuthorizedAlways || status == kCLAuthorizationStatusAuthorizedWhenInUse;
}
