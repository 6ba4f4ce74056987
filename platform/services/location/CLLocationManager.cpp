/*
 * Turns events of the simulated device into delegate calls. The device calls a Listener
 * synchronously, the listener passes the event to its manager, and the manager decides at once
 * whether it matters, then queues the delegate call on the main queue. Standard updates and
 * significant changes share deviceMoved and deliver but keep separate flags and reference points,
 * so stopping one leaves the other running. Queued blocks hold the manager weakly, so pending
 * calls lapse once it is released.
 */
#include "platform/services/location/CLLocationManager.h"

#include "platform/foundation/runloop/Dispatch.h"

namespace {
constexpr double kCLSignificantChangeMetres = 500;
}

// The manager owns its listener, so the way back is weak; a strong pointer would form a cycle and
// neither would be freed.
class CLLocationManager::Listener : public platform::location::DeviceListener {
public:
    explicit Listener(const std::shared_ptr<CLLocationManager>& manager) : manager_(manager) {}
    void deviceMoved(const platform::location::DeviceFix& fix) override {
        if (auto m = manager_.lock()) m->deviceMoved(fix);
    }
    void deviceFailed() override {
        if (auto m = manager_.lock()) m->deviceFailed();
    }
    void deviceAuthorizationChanged(CLAuthorizationStatus status) override {
        if (auto m = manager_.lock()) m->authorizationChanged(status);
    }

private:
    std::weak_ptr<CLLocationManager> manager_;
};

std::shared_ptr<CLLocationManager> CLLocationManager::init() {
    auto me = self<CLLocationManager>();
    listener_ = std::make_shared<Listener>(me);
    // The device keeps listeners weakly, so listener_ is what keeps this one registered after init
    // returns.
    platform::location::addDeviceListener(listener_);
    // As on the phone: the delegate hears the status once after the manager is made.
    later([](const CLLocationManagerRef& m, const std::shared_ptr<CLLocationManagerDelegate>& d) {
        d->locationManagerDidChangeAuthorizationStatus(m, platform::location::authorizationStatus());
    });
    return me;
}

CLLocationManager::~CLLocationManager() = default;

bool CLLocationManager::locationServicesEnabled() { return platform::location::servicesEnabled(); }
CLAuthorizationStatus CLLocationManager::authorizationStatus() { return platform::location::authorizationStatus(); }

void CLLocationManager::requestWhenInUseAuthorization() { platform::location::requestAuthorization(false); }
void CLLocationManager::requestAlwaysAuthorization() { platform::location::requestAuthorization(true); }

void CLLocationManager::later(
    std::function<void(const CLLocationManagerRef&, const std::shared_ptr<CLLocationManagerDelegate>&)> call) {
    std::weak_ptr<CLLocationManager> weak = self<CLLocationManager>();
    dispatch_async(dispatch_get_main_queue(), [weak, call = std::move(call)] {
        auto m = weak.lock();
        if (!m) return;
        // The delegate is looked up when the block runs, so one set after the call was queued, as
        // after init, still hears it.
        if (auto d = m->delegate()) call(m, d);
    });
}

void CLLocationManager::startUpdatingLocation() {
    updating_ = true;
    // Forgetting the last delivery lets the first position through whatever the distance filter,
    // even after a restart on the same spot.
    lastUpdate_.reset();
    const auto status = platform::location::authorizationStatus();
    // updating_ stays true after this error, so a later grant starts updates without another call.
    if (status == kCLAuthorizationStatusDenied || status == kCLAuthorizationStatusRestricted) {
        later([](const CLLocationManagerRef& m, const std::shared_ptr<CLLocationManagerDelegate>& d) {
            d->locationManagerDidFailWithError(m, NSError::errorWithDomain(kCLErrorDomain, kCLErrorDenied, "位置服务不可用"));
        });
        return;
    }
    if (auto fix = platform::location::position()) deviceMoved(*fix);
}

void CLLocationManager::stopUpdatingLocation() { updating_ = false; }

void CLLocationManager::startMonitoringSignificantLocationChanges() {
    monitoring_ = true;
    lastSignificant_.reset();
    if (auto fix = platform::location::position()) deviceMoved(*fix);
}

void CLLocationManager::stopMonitoringSignificantLocationChanges() { monitoring_ = false; }

void CLLocationManager::deviceMoved(const platform::location::DeviceFix& fix) {
    const bool background = platform::location::appInBackground();
    bool deliverNow = false;
    if (updating_ && !background && platform::location::mayLocate(false)) {
        // With a filter of 50, a fix 33 m away is skipped and lastUpdate_ stays put, so the next
        // one is still measured from the last delivery.
        const bool far = !lastUpdate_ || distanceFilter_ <= 0 ||
                         platform::location::greatCircleDistance(*lastUpdate_, fix.coordinate) >= distanceFilter_;
        if (far) {
            lastUpdate_ = fix.coordinate;
            deliverNow = true;
        }
    }
    // Unlike standard updates this also runs in the background, where mayLocate asks for "always".
    if (monitoring_ && platform::location::mayLocate(background)) {
        const bool far = !lastSignificant_ ||
                         platform::location::greatCircleDistance(*lastSignificant_, fix.coordinate) >= kCLSignificantChangeMetres;
        if (far) {
            lastSignificant_ = fix.coordinate;
            deliverNow = true;
        }
    }
    // A fix that passes both filters is still delivered once.
    if (deliverNow) deliver(fix);
}

void CLLocationManager::deliver(const platform::location::DeviceFix& fix) {
    auto location = CLLocation::initWithCoordinate(fix.coordinate, 0, fix.accuracy, 10, fix.timestamp);
    std::weak_ptr<CLLocationManager> weak = self<CLLocationManager>();
    dispatch_async(dispatch_get_main_queue(), [weak, location] {
        auto m = weak.lock();
        if (!m) return;
        // Set in the same turn as the delegate call, and also when there is no delegate.
        m->location_ = location;
        if (auto d = m->delegate()) d->locationManagerDidUpdateLocations(m, {location});
    });
}

void CLLocationManager::deviceFailed() {
    if (!updating_ && !monitoring_) return;
    later([](const CLLocationManagerRef& m, const std::shared_ptr<CLLocationManagerDelegate>& d) {
        d->locationManagerDidFailWithError(m, NSError::errorWithDomain(kCLErrorDomain, kCLErrorLocationUnknown, "无法获取位置"));
    });
}

void CLLocationManager::authorizationChanged(CLAuthorizationStatus status) {
    later([status](const CLLocationManagerRef& m, const std::shared_ptr<CLLocationManagerDelegate>& d) {
        d->locationManagerDidChangeAuthorizationStatus(m, status);
    });
    // Updating or monitoring that waited for permission starts now.
    if ((status == kCLAuthorizationStatusAuthorizedAlways || status == kCLAuthorizationStatusAuthorizedWhenInUse) &&
        (updating_ || monitoring_)) {
        // The status block is already queued, so the delegate hears the new status before this
        // fix.
        if (auto fix = platform::location::position()) deviceMoved(*fix);
    }
}
