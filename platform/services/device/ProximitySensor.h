#pragma once
// The proximity sensor behind the device object: monitoring is switched by the app, the state
// (something near the screen) is injected by tests. A change of state while monitoring is on
// posts UIDeviceProximityStateDidChangeNotification (object: the sensor) on the posting thread;
// with monitoring off the state reads as "away" and changes post nothing.

#include <memory>

#include "platform/foundation/base/NSObject.h"
// The notification's name is the device object's.
#include "platform/uikit/view/UIDevice.h"

class ProximitySensor : public NSObject {
public:
    static std::shared_ptr<ProximitySensor> sharedSensor();

    bool proximityMonitoringEnabled() const { return monitoring_; }
    void setProximityMonitoringEnabled(bool enabled);
    // true: something is near (the phone at the ear).
    bool proximityState() const { return monitoring_ && near_; }

    // Tests: the sensor now sees something near, or nothing.
    void setProximityState(bool near);

private:
    bool monitoring_ = false;
    bool near_ = false;
};
