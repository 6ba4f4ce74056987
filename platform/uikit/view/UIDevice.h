#pragma once
// The device, described by the settings' device profile.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSUUID.h"

enum UIDeviceOrientation {
    UIDeviceOrientationUnknown,
    UIDeviceOrientationPortrait,
    UIDeviceOrientationPortraitUpsideDown,
    UIDeviceOrientationLandscapeLeft,
    UIDeviceOrientationLandscapeRight,
    UIDeviceOrientationFaceUp,
    UIDeviceOrientationFaceDown,
};

enum UIUserInterfaceIdiom {
    UIUserInterfaceIdiomUnspecified = -1,
    UIUserInterfaceIdiomPhone = 0,
    UIUserInterfaceIdiomPad = 1,
};

// Posted when proximityState changes.
inline constexpr const char UIDeviceProximityStateDidChangeNotification[] = "UIDeviceProximityStateDidChangeNotification";

class UIDevice : public NSObject {
public:
    static std::shared_ptr<UIDevice> currentDevice();

    std::string name() const;
    // "iPhone", or "iPhone Simulator" when the settings say the run is on the simulator.
    std::string model() const;
    std::string localizedModel() const { return model(); }
    std::string systemName() const;
    std::string systemVersion() const;
    UIDeviceOrientation orientation() const { return UIDeviceOrientationPortrait; }
    UIUserInterfaceIdiom userInterfaceIdiom() const { return UIUserInterfaceIdiomPhone; }
    // Made once per device area and kept there (it survives reinstalls of the sandbox).
    std::shared_ptr<NSUUID> identifierForVendor();

    bool isProximityMonitoringEnabled() const { return proximityMonitoring_; }
    void setProximityMonitoringEnabled(bool on);
    // YES while something is near the sensor (only while monitoring is on).
    bool proximityState() const { return proximityState_; }
    // Test aid and host input: the sensor reports something near or not; posts the change
    // notification when monitoring is on and the state changes.
    void simulateProximity(bool near);

private:
    std::shared_ptr<NSUUID> vendorId_;
    bool proximityMonitoring_ = false;
    bool proximityState_ = false;
};
