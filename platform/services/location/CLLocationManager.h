#pragma once
// The system's location manager: whether location services are on and what the user allowed
// this app. Both come from the device's settings (platform::location), which tests change.

#include "platform/foundation/base/NSObject.h"

enum CLAuthorizationStatus : int {
    kCLAuthorizationStatusNotDetermined = 0,
    kCLAuthorizationStatusRestricted = 1,
    kCLAuthorizationStatusDenied = 2,
    kCLAuthorizationStatusAuthorizedAlways = 3,
    kCLAuthorizationStatusAuthorizedWhenInUse = 4,
};

class CLLocationManager : public NSObject {
public:
    static bool locationServicesEnabled();
    static CLAuthorizationStatus authorizationStatus();
};

namespace platform::location {

// Location services switched on for the device (default yes).
void setServicesEnabled(bool enabled);
// What the user allowed this app (default: not asked yet).
void setAuthorizationStatus(CLAuthorizationStatus status);
// Back to the defaults (resetAllSingletons does the same).
void reset();

}  // namespace platform::location
