// The screen and the device as the settings describe them.

#include "platform/uikit/view/UIDevice.h"

#include <gtest/gtest.h>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/uikit/view/UIScreen.h"
#include "tests/support/PlatformTest.h"

namespace {

using DeviceTest = kelotest::PlatformTest;

TEST_F(DeviceTest, TheScreenFollowsTheSettings) {
    auto screen = UIScreen::mainScreen();
    // The starting profile is 375 x 667 points at scale 2 with a 20-point status bar: 667 - 20
    // leaves 647, and doubling the points gives 750 x 1334.
    EXPECT_EQ(screen->bounds(), CGRectMake(0, 0, 375, 667));
    EXPECT_EQ(screen->scale(), 2);
    EXPECT_EQ(screen->applicationFrame(), CGRectMake(0, 20, 375, 647));
    EXPECT_EQ(screen->nativeBounds(), CGRectMake(0, 0, 750, 1334));
    // The same screen object is asked again after the change, which shows that it keeps no copy of
    // the sizes. The taller bar leaves 480 - 40 = 440.
    platform::settings().screenWidth = 320;
    platform::settings().screenHeight = 480;
    platform::settings().statusBarHeight = 40;
    EXPECT_EQ(screen->bounds(), CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(screen->applicationFrame(), CGRectMake(0, 40, 320, 440));
}

TEST_F(DeviceTest, TheDeviceDescribesTheProfile) {
    auto device = UIDevice::currentDevice();
    EXPECT_EQ(device->model(), "iPhone");
    EXPECT_EQ(device->systemName(), "iPhone OS");
    EXPECT_EQ(device->systemVersion(), "9.1");
    EXPECT_EQ(device->orientation(), UIDeviceOrientationPortrait);
    // The model follows the flag on an object that already exists, and localizedModel() goes along
    // with it.
    platform::settings().isSimulator = true;
    EXPECT_EQ(device->model(), "iPhone Simulator");
    EXPECT_EQ(device->localizedModel(), "iPhone Simulator");
}

TEST_F(DeviceTest, TheVendorIdentifierSurvivesInTheDeviceArea) {
    const std::string first = UIDevice::currentDevice()->identifierForVendor()->UUIDString();
    // This second call is answered from the device object's own memory.
    EXPECT_EQ(UIDevice::currentDevice()->identifierForVendor()->UUIDString(), first);
    platform::resetAllSingletons();  // a new run of the app on the same device
    // The new device object has nothing in memory, so an equal identifier must have come from the
    // stored file.
    EXPECT_EQ(UIDevice::currentDevice()->identifierForVendor()->UUIDString(), first);
}

TEST_F(DeviceTest, ProximityIsReportedOnlyWhileMonitored) {
    auto device = UIDevice::currentDevice();
    // Monitoring is off by default, so this report is dropped and not remembered for later.
    device->simulateProximity(true);
    EXPECT_FALSE(device->proximityState());
    device->setProximityMonitoringEnabled(true);
    device->simulateProximity(true);
    EXPECT_TRUE(device->proximityState());
    // Nothing reports the object gone; switching off alone has to clear the state.
    device->setProximityMonitoringEnabled(false);
    EXPECT_FALSE(device->proximityState());
}

}  // namespace
