/*
 * Holds the monitoring switch and the last injected state, and posts a notification when that
 * state really changes; states arriving while monitoring is off are dropped, so switching on
 * starts from away.
 */
#include "platform/services/device/ProximitySensor.h"

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"

std::shared_ptr<ProximitySensor> ProximitySensor::sharedSensor() {
    return platform::Singleton<ProximitySensor>::shared();
}

void ProximitySensor::setProximityMonitoringEnabled(bool enabled) {
    monitoring_ = enabled;
    // Switching off forgets what the sensor saw, as the hardware stops reporting.
    if (!enabled) near_ = false;
}

void ProximitySensor::setProximityState(bool near) {
    if (!monitoring_ || near == near_) return;
    // Stored before posting, so an observer that asks the sensor reads the new state.
    near_ = near;
    NSNotificationCenter::defaultCenter()->postNotificationName(UIDeviceProximityStateDidChangeNotification,
                                                                self<ProximitySensor>());
}
