/*
 * Turns fixes from two sources into one named location that is kept and stored. System fixes are
 * converted from GPS coordinates to BD-09 first, while map SDK fixes go on as they come; both end
 * in resolve(), which geocodes the point and, on success, replaces the current location, archives
 * it and emits the event. The map service works in bursts: a fix stops it and the restart timer
 * starts it again. Authorization changes and the background and foreground calls choose which
 * source runs.
 */
#include "core/location/KLLocationService.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/services/map/CoordinateConversion.h"
#include "platform/uikit/app/UIApplication.h"

namespace {

// iOS 8 and later ask for permission; earlier systems only watch significant changes.
bool locationServiceAsksPermission() { return platform::settings().foundationVersionNumber > 1047.25; }

bool locationServiceAppActive() {
    return UIApplication::sharedApplication()->applicationState() == UIApplicationStateActive;
}

}  // namespace

// The factory runs init() before the service is handed out, because the other methods use
// systemManager_ without a null check.
std::shared_ptr<KLLocationService> KLLocationService::defaultService() {
    return platform::Singleton<KLLocationService>::shared([] {
        auto service = alloc<KLLocationService>();
        service->init();
        return service;
    });
}

void KLLocationService::init() {
    systemManager_ = alloc<CLLocationManager>()->init();
    // Set before permission is asked for, so that the user's answer reaches
    // locationManagerDidChangeAuthorizationStatus, which starts the map service.
    systemManager_->setDelegate(self<KLLocationService>());
    if (locationServiceAsksPermission()) systemManager_->requestWhenInUseAuthorization();
    else systemManager_->startMonitoringSignificantLocationChanges();
    // A stored location that cannot be read back counts as none.
    if (auto data = NSUserDefaults::standardUserDefaults()->dataForKey(kCachedUserLocationKey))
        currentLocation_ = NSKeyedUnarchiver::unarchiveObjectWithData(*data).object<KLLocation>();
}

// Creates and configures only. The caller starts it at once or leaves that to the restart timer.
void KLLocationService::makeMapService() {
    mapService_ = alloc<BMKLocationService>()->init();
    mapService_->setDelegate(self<KLLocationService>());
    mapService_->setDesiredAccuracy(kCLLocationAccuracyNearestTenMeters);
}

void KLLocationService::scheduleUpdate(double seconds) {
    // A run loop keeps its scheduled timers alive, so dropping the pointer alone would let the old
    // timer still fire beside the new one.
    if (restartTimer_) restartTimer_->invalidate();
    restartTimer_.reset();
    // The timer starts the service object of this moment, as a target would be.
    auto target = mapService_;
    // One-shot. If mapService_ was null when the timer was armed, it fires without effect, so the
    // map service has to be made before scheduling.
    restartTimer_ = NSTimer::scheduledTimerWithTimeInterval(seconds, false, [target](const std::shared_ptr<NSTimer>&) {
        if (target) target->startUserLocationService();
    });
}

// With 0, 1, 2, 3 and 4 empty geocodes behind it the delay is 5, 10, 20, 40 and 80 s; the next
// would be 160 and is cut to 120. Capping the exponent at 10 only keeps the power small, as 5 *
// 1024 is already far above the limit.
double KLLocationService::nextEmptyRestartDelay() const {
    return std::min(kRestartSeconds, kEmptyRestartFirst * std::exp2(std::min(emptyGeocodesInARow_, 10)));
}

void KLLocationService::locationManagerDidChangeAuthorizationStatus(const CLLocationManagerRef&, CLAuthorizationStatus status) {
    // Relies on the order of the status codes: not determined, restricted and denied lie below
    // "always", and "while in use" lies above it.
    if (status < kCLAuthorizationStatusAuthorizedAlways) {
        systemManager_->stopMonitoringSignificantLocationChanges();
        return;
    }
    // An active app gets the map service. Otherwise only "always" permits monitoring, so "while in
    // use" starts nothing here.
    if (locationServiceAppActive()) {
        if (!mapService_) makeMapService();
        mapService_->startUserLocationService();
    } else if (status == kCLAuthorizationStatusAuthorizedAlways) {
        systemManager_->startMonitoringSignificantLocationChanges();
    }
}

void KLLocationService::didUpdateBMKUserLocation(const BMKUserLocationRef& userLocation) {
    // A fix without a position is ignored: the map service keeps running and the timer is left as
    // it was.
    if (!userLocation || !userLocation->location()) return;
    if (mapService_) mapService_->stopUserLocationService();
    // Armed for the full 120 s before the geocode is asked for; an empty answer later replaces
    // this with the shorter delay.
    scheduleUpdate();
    baiduLocation_ = userLocation;
    resolve(userLocation->location()->coordinate(), true);
}

void KLLocationService::locationManagerDidUpdateLocations(const CLLocationManagerRef& manager,
                                                          const std::vector<CLLocationRef>&) {
    // The manager's own location, not the list it hands over.
    auto location = manager ? manager->location() : nullptr;
    if (!location) return;
    const CLLocationCoordinate2D bd =
        BMKCoorDictionaryDecode(BMKConvertBaiduCoorFrom(location->coordinate(), BMK_COORDTYPE_GPS));
    // The first system fix also prepares the map service, which then starts when the timer fires.
    // Later system fixes leave the timer alone.
    if (!mapService_) {
        makeMapService();
        scheduleUpdate();
    }
    resolve(bd, false);
}

// Falls back to significant-change monitoring when the map service fails, provided location
// services are switched on.
void KLLocationService::didFailToLocateUserWithError(const NSErrorPtr&) {
    if (CLLocationManager::locationServicesEnabled()) systemManager_->startMonitoringSignificantLocationChanges();
}

void KLLocationService::resolve(CLLocationCoordinate2D coordinate, bool fromMap) {
    // The service lives as long as the process; held weakly here so that a pending geocode and
    // the service never keep each other.
    std::weak_ptr<KLLocationService> weak = self<KLLocationService>();
    // The newest fix's geocode replaces any earlier one, which then never reports.
    pendingGeocode_ = KLLocationSearchOperation::initWithCoordinate(
        coordinate, [weak, fromMap](const std::vector<KLLocationRef>& found) {
            auto me = weak.lock();
            if (!me) return;
            if (found.empty()) {
                // An empty answer for a system fix is dropped; the back-off concerns the map
                // service alone.
                if (!fromMap) return;
                // Read before the count goes up, so the first empty answer waits 5 s and not 10.
                const double delay = me->nextEmptyRestartDelay();
                ++me->emptyGeocodesInARow_;
                me->scheduleUpdate(delay);
                return;
            }
            // A resolved system fix ends the run of empty answers too.
            me->emptyGeocodesInARow_ = 0;
            auto location = found.front();
            // The time of the geocode's answer, not of the fix itself.
            location->setTimestamp(NSDate::date());
            me->currentLocation_ = location;
            auto defaults = NSUserDefaults::standardUserDefaults();
            defaults->setObject(Value(NSKeyedArchiver::archivedDataWithRootObject(Value(location))), kCachedUserLocationKey);
            defaults->synchronize();
            // Emitted last, so listeners find the new location both in currentLocation() and in
            // the user defaults.
            me->emit(kLocationUpdatedEvent);
        });
}

void KLLocationService::enterBackground() {
    inBackground_ = true;
    if (locationServiceAsksPermission()) systemManager_->requestAlwaysAuthorization();
    // Cancelled so that the pending restart does not start the map service in the background.
    if (restartTimer_) restartTimer_->invalidate();
    restartTimer_.reset();
    // Tests the permission held now. If "always" is granted later, the authorization callback
    // starts the same monitoring for an app that is not active.
    if (CLLocationManager::authorizationStatus() == kCLAuthorizationStatusAuthorizedAlways)
        systemManager_->startMonitoringSignificantLocationChanges();
    if (mapService_) mapService_->stopUserLocationService();
}

// Reverses enterBackground: the map service starts at once without waiting for a timer, and its
// next fix arms the timer again.
void KLLocationService::enterForeground() {
    inBackground_ = false;
    systemManager_->stopMonitoringSignificantLocationChanges();
    if (mapService_) mapService_->startUserLocationService();
}

