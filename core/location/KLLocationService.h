#pragma once
// Where the user is: one service for the life of the process. It takes fixes from the system
// location manager and from the map SDK's location service, names each through a reverse
// geocode, keeps the newest resolved location, stores it in the user defaults under
// "_cached_user_location" (the next launch starts with it) and emits "_location_updated".
//
// The map SDK's service runs until its fix, is stopped, and is started again by a one-shot
// timer 120 s later. When a fix of it geocodes to no place, the timer is re-armed at 5 s,
// doubling with every such fix in a row up to 120 s; a resolved fix brings it back to 5 s for
// the next time. (Starting it again at once would ask for the same empty place without pause.)
// Main thread only.

#include <memory>

#include "core/location/KLLocation.h"
#include "core/location/KLLocationSearchOperation.h"
#include "core/store/EventEmitter.h"
#include "platform/services/location/CLLocationManager.h"
#include "platform/services/map/BMKLocationService.h"

class NSTimer;

inline constexpr const char* kLocationUpdatedEvent = "_location_updated";
inline constexpr const char* kCachedUserLocationKey = "_cached_user_location";

class KLLocationService : public EventEmitter, public CLLocationManagerDelegate, public BMKLocationServiceDelegate {
public:
    static std::shared_ptr<KLLocationService> defaultService();

    static constexpr double kRestartSeconds = 120;
    static constexpr double kEmptyRestartFirst = 5;

    std::shared_ptr<KLLocation> currentLocation() const { return currentLocation_; }
    BMKUserLocationRef baiduLocation() const { return baiduLocation_; }
    CLAuthorizationStatus authorizationStatus() const { return CLLocationManager::authorizationStatus(); }

    void enterBackground();
    void enterForeground();
    // Between enterBackground and enterForeground.
    bool isInBackground() const { return inBackground_; }
    // (Re)arms the one restart timer of the map SDK's service.
    void scheduleUpdate() { scheduleUpdate(kRestartSeconds); }

    // The system manager and the map SDK's service (nullptr until made), the restart timer.
    const CLLocationManagerRef& systemManager() const { return systemManager_; }
    const BMKLocationServiceRef& mapLocationService() const { return mapService_; }
    const std::shared_ptr<NSTimer>& restartTimer() const { return restartTimer_; }
    // The delay the next empty geocode re-arms the timer with.
    double nextEmptyRestartDelay() const;

    void locationManagerDidUpdateLocations(const CLLocationManagerRef& manager,
                                           const std::vector<CLLocationRef>& locations) override;
    void locationManagerDidChangeAuthorizationStatus(const CLLocationManagerRef& manager, CLAuthorizationStatus status) override;
    void didUpdateBMKUserLocation(const BMKUserLocationRef& userLocation) override;
    void didFailToLocateUserWithError(const NSErrorPtr& error) override;

    void init();

private:
    void scheduleUpdate(double seconds);
    void makeMapService();
    // Geocodes a BD-09 point; resolved: the new current location. `fromMap`: a map SDK fix.
    void resolve(CLLocationCoordinate2D coordinate, bool fromMap);

    CLLocationManagerRef systemManager_;
    BMKLocationServiceRef mapService_;
    bool inBackground_ = false;
    std::shared_ptr<KLLocation> currentLocation_;
    BMKUserLocationRef baiduLocation_;
    KLLocationSearchOperationRef pendingGeocode_;
    std::shared_ptr<NSTimer> restartTimer_;
    int emptyGeocodesInARow_ = 0;
};
