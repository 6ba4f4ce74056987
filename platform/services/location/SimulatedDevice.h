#pragma once
// The one simulated device behind every location manager of the run: its position (WGS-84,
// with an accuracy), whether location services are on, what the user allowed this app and how
// the user answers the next permission prompt, failures, and paths that play on the clock.
//
// The system location managers (CLLocationManager) and the map SDK's location service listen
// to it and deliver to their delegates on a later turn of the main run loop, as the real ones
// do. Tests (tests/support/LocationTest.h) and the driver's "location.*" commands move it.
// Every run starts with services on, the status not determined, no answer ready and no position.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/values/NSDate.h"
#include "platform/services/location/CLLocation.h"

enum CLAuthorizationStatus : int {
    kCLAuthorizationStatusNotDetermined = 0,
    kCLAuthorizationStatusRestricted = 1,
    kCLAuthorizationStatusDenied = 2,
    kCLAuthorizationStatusAuthorizedAlways = 3,
    kCLAuthorizationStatusAuthorizedWhenInUse = 4,
};

namespace platform::location {

struct DeviceFix {
    CLLocationCoordinate2D coordinate;  // WGS-84
    double accuracy = 10;               // metres
    NSDate timestamp;
};

// What the managers of the device implement.
class DeviceListener {
public:
    virtual ~DeviceListener() = default;
    virtual void deviceMoved(const DeviceFix& fix) = 0;
    virtual void deviceFailed() {}
    virtual void deviceAuthorizationChanged(CLAuthorizationStatus status) { (void)status; }
};
// Held weakly; a listener that is gone is dropped.
void addDeviceListener(const std::shared_ptr<DeviceListener>& listener);

// Location services switched on for the device (default yes).
void setServicesEnabled(bool enabled);
bool servicesEnabled();
// What the user allowed this app; a change is told to every manager on a later turn.
void setAuthorizationStatus(CLAuthorizationStatus status);
CLAuthorizationStatus authorizationStatus();
// Whether the app may locate now: services on and authorised, in the background only "always".
bool mayLocate(bool inBackground);

// How the user answers a permission prompt. None: the prompt stays up unanswered until an
// answer is set (then it is answered on a later turn).
enum class AuthorizationAnswer { None, WhenInUse, Always, Denied };
void setAuthorizationAnswer(AuthorizationAnswer answer);
AuthorizationAnswer authorizationAnswer();
// "none", "wheninuse", "always", "denied"; nullopt for another text.
std::optional<AuthorizationAnswer> parseAuthorizationAnswer(const std::string& text);
// "notdetermined", "restricted", "denied", "always", "wheninuse"; nullopt for another text.
std::optional<CLAuthorizationStatus> parseAuthorizationStatus(const std::string& text);
std::string authorizationStatusName(CLAuthorizationStatus status);
// A manager asks for permission: a prompt while the status is not determined (and once for
// "always" after "when in use" was given), answered on a later turn by the answer above.
void requestAuthorization(bool always);
bool promptShowing();

// The device stands at a WGS-84 coordinate now (an invalid one is ignored); every listener
// hears of it.
void moveTo(CLLocationCoordinate2D coordinate, double accuracy = 10);
void clearPosition();
std::optional<DeviceFix> position();
// The next fix cannot be had: every listener hears of a failure.
void fail();

// Plays a path on the clock: one fix a second along the WGS-84 points at the speed (km/h),
// starting at the first point now and ending at the last. A new path replaces one playing.
void playPath(const std::vector<CLLocationCoordinate2D>& points, double kmh);
void stopPath();
bool playingPath();

// Whether the application is in the background (what managers deliver depends on it).
bool appInBackground();

// Back to the defaults (resetAllSingletons does the same).
void reset();

}  // namespace platform::location
