/*
 * Relays device fixes to the delegate as BD-09 locations. Device events enter through Listener;
 * deviceMoved checks the running state, permission and distance, then posts the delivery to the
 * main queue, and fail posts errors the same way. The delegate is therefore called on a later
 * turn, not from inside startUserLocationService.
 */
#include "platform/services/map/BMKLocationService.h"

#include "platform/foundation/runloop/Dispatch.h"
#include "platform/services/map/CoordinateConversion.h"

// Holds the service weakly, so being registered with the device does not keep the service alive.
class BMKLocationService::Listener : public platform::location::DeviceListener {
public:
    explicit Listener(const std::shared_ptr<BMKLocationService>& service) : service_(service) {}
    void deviceMoved(const platform::location::DeviceFix& fix) override {
        if (auto s = service_.lock()) s->deviceMoved(fix);
    }
    void deviceFailed() override {
        if (auto s = service_.lock()) s->deviceFailed();
    }

private:
    std::weak_ptr<BMKLocationService> service_;
};

std::shared_ptr<BMKLocationService> BMKLocationService::init() {
    auto me = self<BMKLocationService>();
    userLocation_ = alloc<BMKUserLocation>();
    listener_ = std::make_shared<Listener>(me);
    platform::location::addDeviceListener(listener_);
    return me;
}

BMKLocationService::~BMKLocationService() = default;

void BMKLocationService::startUserLocationService() {
    ++starts_;
    running_ = true;
    userLocation_->setUpdating(true);
    // Forgetting the last delivered place lets the first fix after a restart through, whatever the
    // distance filter is.
    lastDelivered_.reset();
    if (!platform::location::mayLocate(platform::location::appInBackground())) {
        fail(kCLErrorDenied, "定位服务未开启");
        return;
    }
    if (auto fix = platform::location::position()) deviceMoved(*fix);
}

void BMKLocationService::stopUserLocationService() {
    running_ = false;
    userLocation_->setUpdating(false);
}

void BMKLocationService::deviceMoved(const platform::location::DeviceFix& fix) {
    if (!running_ || !platform::location::mayLocate(platform::location::appInBackground())) return;
    // With a filter of 100, a fix 60 away from the last delivered one is dropped and
    // lastDelivered_ stays, so small steps add up until one reaches 100.
    if (lastDelivered_ && distanceFilter_ > 0 &&
        platform::location::greatCircleDistance(*lastDelivered_, fix.coordinate) < distanceFilter_)
        return;
    lastDelivered_ = fix.coordinate;
    const CLLocationCoordinate2D bd = platform::map::wgs84ToBd09(fix.coordinate);
    auto location = CLLocation::initWithCoordinate(bd, 0, fix.accuracy, 10, fix.timestamp);
    std::weak_ptr<BMKLocationService> weak = self<BMKLocationService>();
    dispatch_async(dispatch_get_main_queue(), [weak, location] {
        auto s = weak.lock();
        // Checked again on the later turn: a stop in between drops a fix that was already queued.
        if (!s || !s->running_) return;
        s->userLocation_->setLocation(location);
        if (auto d = s->delegate()) d->didUpdateBMKUserLocation(s->userLocation_);
    });
}

void BMKLocationService::deviceFailed() {
    if (running_) fail(kCLErrorLocationUnknown, "无法获取位置");
}

void BMKLocationService::fail(long code, const std::string& message) {
    std::weak_ptr<BMKLocationService> weak = self<BMKLocationService>();
    dispatch_async(dispatch_get_main_queue(), [weak, code, message] {
        auto s = weak.lock();
        if (!s) return;
        if (auto d = s->delegate()) d->didFailToLocateUserWithError(NSError::errorWithDomain(kCLErrorDomain, code, message));
    });
}
