#pragma once
// The map SDK's location service over the simulated device (SimulatedDevice.h): while it runs
// and the app may locate, the device's position when it starts and each new one (beyond the
// distance filter) arrive on a later turn as the user location, converted to BD-09. Starting it
// without permission, or a failure of the device while it runs, reports a failure.

#include <memory>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/services/location/SimulatedDevice.h"
#include "platform/services/map/BMKUserLocation.h"

class BMKLocationServiceDelegate {
public:
    virtual ~BMKLocationServiceDelegate() = default;
    virtual void didUpdateBMKUserLocation(const BMKUserLocationRef& userLocation) { (void)userLocation; }
    virtual void didFailToLocateUserWithError(const NSErrorPtr& error) { (void)error; }
};

class BMKLocationService : public NSObject {
public:
    // Two-phase: alloc<BMKLocationService>()->init().
    std::shared_ptr<BMKLocationService> init();
    ~BMKLocationService() override;

    std::shared_ptr<BMKLocationServiceDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<BMKLocationServiceDelegate>& delegate) { delegate_ = delegate; }
    CLLocationAccuracy desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(CLLocationAccuracy accuracy) { desiredAccuracy_ = accuracy; }
    CLLocationDistance distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(CLLocationDistance distance) { distanceFilter_ = distance; }

    void startUserLocationService();
    void stopUserLocationService();
    bool isRunning() const { return running_; }
    // How often it was started (for tests of restart cycles).
    int startCount() const { return starts_; }
    const BMKUserLocationRef& userLocation() const { return userLocation_; }

private:
    class Listener;
    void deviceMoved(const platform::location::DeviceFix& fix);
    void deviceFailed();
    void fail(long code, const std::string& message);

    std::weak_ptr<BMKLocationServiceDelegate> delegate_;
    std::shared_ptr<Listener> listener_;
    BMKUserLocationRef userLocation_;
    CLLocationAccuracy desiredAccuracy_ = kCLLocationAccuracyBest;
    CLLocationDistance distanceFilter_ = kCLDistanceFilterNone;
    std::optional<CLLocationCoordinate2D> lastDelivered_;
    bool running_ = false;
    int starts_ = 0;
};
using BMKLocationServiceRef = std::shared_ptr<BMKLocationService>;
