#pragma once
// The system's location manager over the simulated device (SimulatedDevice.h).
//
// Delivery, always on a later turn of the main run loop:
// - didChangeAuthorizationStatus once after creation (with the status then) and after every
//   change of the status;
// - standard updates while updating, authorised and the app is not in the background: the
//   device's position when updating starts, then each new position that lies at least the
//   distance filter from the last one delivered; updating while denied or restricted fails
//   with kCLErrorDenied;
// - significant changes while monitoring and authorised (in the background only "always"):
//   the position when monitoring starts, then each one 500 m or more from the last delivered;
// - didFailWithError (kCLErrorLocationUnknown) when the device fails while either runs.
// `location` is the last location the manager delivered.

#include <memory>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/services/location/CLLocation.h"
#include "platform/services/location/SimulatedDevice.h"

class CLLocationManager;
using CLLocationManagerRef = std::shared_ptr<CLLocationManager>;

class CLLocationManagerDelegate {
public:
    virtual ~CLLocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateLocations(const CLLocationManagerRef& manager,
                                                   const std::vector<CLLocationRef>& locations) {
        (void)manager, (void)locations;
    }
    virtual void locationManagerDidChangeAuthorizationStatus(const CLLocationManagerRef& manager,
                                                             CLAuthorizationStatus status) {
        (void)manager, (void)status;
    }
    virtual void locationManagerDidFailWithError(const CLLocationManagerRef& manager, const NSErrorPtr& error) {
        (void)manager, (void)error;
    }
};

class CLLocationManager : public NSObject {
public:
    // Two-phase: alloc<CLLocationManager>()->init().
    std::shared_ptr<CLLocationManager> init();

    static bool locationServicesEnabled();
    static CLAuthorizationStatus authorizationStatus();
    static bool significantLocationChangeMonitoringAvailable() { return true; }

    std::shared_ptr<CLLocationManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<CLLocationManagerDelegate>& delegate) { delegate_ = delegate; }
    CLLocationAccuracy desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(CLLocationAccuracy accuracy) { desiredAccuracy_ = accuracy; }
    CLLocationDistance distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(CLLocationDistance distance) { distanceFilter_ = distance; }

    void requestWhenInUseAuthorization();
    void requestAlwaysAuthorization();
    void startUpdatingLocation();
    void stopUpdatingLocation();
    void startMonitoringSignificantLocationChanges();
    void stopMonitoringSignificantLocationChanges();
    bool isUpdatingLocation() const { return updating_; }
    bool isMonitoringSignificantLocationChanges() const { return monitoring_; }

    CLLocationRef location() const { return location_; }

    ~CLLocationManager() override;

private:
    class Listener;
    void deviceMoved(const platform::location::DeviceFix& fix);
    void deviceFailed();
    void authorizationChanged(CLAuthorizationStatus status);
    void deliver(const platform::location::DeviceFix& fix);
    void later(std::function<void(const CLLocationManagerRef&, const std::shared_ptr<CLLocationManagerDelegate>&)> call);

    std::weak_ptr<CLLocationManagerDelegate> delegate_;
    std::shared_ptr<Listener> listener_;
    CLLocationAccuracy desiredAccuracy_ = kCLLocationAccuracyBest;
    CLLocationDistance distanceFilter_ = kCLDistanceFilterNone;
    bool updating_ = false;
    bool monitoring_ = false;
    CLLocationRef location_;
    // Where the last standard and significant-change deliveries stood.
    std::optional<CLLocationCoordinate2D> lastUpdate_;
    std::optional<CLLocationCoordinate2D> lastSignificant_;
};
