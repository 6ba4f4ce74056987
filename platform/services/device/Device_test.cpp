/*
 * Checks the device services together: the hardware query, the advertising and shared identifiers,
 * network reachability, the proximity sensor and the web view's agent text. Tests act through the
 * platform's switches and then look at the public answers or at recorded notifications.
 * Persistence is tested by wiping the sandbox or the device area between two reads. Reachability
 * changes are posted by the main run loop, so those tests run it before counting.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/services/device/ASIdentifierManager.h"
#include "platform/services/device/DeviceInfo.h"
#include "platform/services/device/ProximitySensor.h"
#include "platform/services/device/Reachability.h"
#include "platform/services/device/SharedDeviceIdentifier.h"
#include "platform/services/device/WebViewUserAgent.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/VirtualClockTest.h"

namespace {

using kelotest::NotificationRecorder;
using platform::reachability::Network;

class DeviceTest : public kelotest::VirtualClockTest {
protected:
    // The network switch is not part of the fixture, so it is put back here; a test that ends
    // offline would otherwise leave the next one offline too.
    void TearDown() override {
        platform::setNetworkReachable(true);
        kelotest::VirtualClockTest::TearDown();
    }
    // Empties a folder but leaves it in place. Wiping the sandbox stands for a reinstall, wiping
    // the device area for a device reset.
    void wipe(const std::string& folder) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
};

TEST_F(DeviceTest, MachineStringComesFromTheProfile) {
    std::size_t size = 0;
    ASSERT_EQ(sysctlbyname("hw.machine", nullptr, &size, nullptr, 0), 0);
    EXPECT_EQ(size, 10u);  // "iPhone7,2" and its zero
    // Filled with 'x' so that the terminating zero has to come from the call: if only the 9
    // characters were copied, the text would read "iPhone7,2x".
    std::string buffer(size, 'x');
    ASSERT_EQ(sysctlbyname("hw.machine", buffer.data(), &size, nullptr, 0), 0);
    EXPECT_STREQ(buffer.c_str(), "iPhone7,2");

    // The profile is changed in mid-test, and the next query already works with the new text.
    platform::settings().deviceMachine = "iPhone8,2";
    char small[4];
    size = sizeof small;
    EXPECT_EQ(sysctlbyname("hw.machine", small, &size, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOMEM);
    // The size went in as 4 and comes back as 10, the bytes needed for "iPhone8,2" and its zero.
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(sysctlbyname("hw.model", nullptr, &size, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOENT);

    EXPECT_EQ(platform::device::systemName(), "iPhone OS");
    EXPECT_EQ(platform::device::systemVersion(), "9.1");
    EXPECT_EQ(platform::device::screenHeight(), 667);
}

TEST_F(DeviceTest, AdvertisingIdentifierIsStablePerDeviceUntilReset) {
    auto manager = ASIdentifierManager::sharedManager();
    ASSERT_TRUE(manager);
    std::string first = manager->advertisingIdentifier()->UUIDString();
    EXPECT_EQ(first.size(), 36u);
    // The identifier is kept in the device area, so losing the sandbox must not change it.
    wipe(sandboxPath());
    EXPECT_EQ(manager->advertisingIdentifier()->UUIDString(), first);

    platform::advertising::resetIdentifier();
    EXPECT_NE(manager->advertisingIdentifier()->UUIDString(), first);
    // Lower-case text is accepted and read back in upper case, because the parsed identifier is
    // formatted again.
    ASSERT_TRUE(platform::advertising::setIdentifier("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    EXPECT_EQ(manager->advertisingIdentifier()->UUIDString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_FALSE(platform::advertising::setIdentifier("not-a-uuid"));

    // No choice has been stored in this test so far, and that counts as enabled.
    EXPECT_TRUE(manager->isAdvertisingTrackingEnabled());
    platform::advertising::setTrackingEnabled(false);
    EXPECT_FALSE(manager->isAdvertisingTrackingEnabled());

    // Only a new lookup is affected; the manager obtained earlier is a separate pointer and stays
    // alive.
    platform::advertising::setFrameworkAvailable(false);
    EXPECT_EQ(ASIdentifierManager::sharedManager(), nullptr);
}

// The shared identifier is tied to the device area: it survives a wiped sandbox and is made anew
// once the device area is wiped. An explicitly set value is returned as it is, even when it lacks
// the 40 characters of a generated one.
TEST_F(DeviceTest, SharedDeviceIdentifierOutlivesTheSandbox) {
    std::string id = SharedDeviceIdentifier::value();
    EXPECT_EQ(id.size(), 40u);
    wipe(sandboxPath());
    EXPECT_EQ(SharedDeviceIdentifier::value(), id);
    wipe(devicePath());
    EXPECT_NE(SharedDeviceIdentifier::value(), id);
    SharedDeviceIdentifier::setValue("fixed");
    EXPECT_EQ(SharedDeviceIdentifier::value(), "fixed");
}

// Reachable is the precondition: the WWAN flag alone still means no network. A required connection
// cancels reachability, unless it can come up on demand; a needed intervention rules it out again,
// even with connection on traffic.
TEST_F(DeviceTest, StatusFromFlags) {
    struct Case {
        SCNetworkReachabilityFlags flags;
        NetworkStatus status;
    } cases[] = {
        {0, NotReachable},
        {kSCNetworkReachabilityFlagsReachable, ReachableViaWiFi},
        {kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN, ReachableViaWWAN},
        {kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsConnectionRequired, NotReachable},
        {kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsConnectionRequired |
             kSCNetworkReachabilityFlagsConnectionOnDemand,
         ReachableViaWiFi},
        {kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsConnectionRequired |
             kSCNetworkReachabilityFlagsConnectionOnTraffic | kSCNetworkReachabilityFlagsInterventionRequired,
         NotReachable},
        {kSCNetworkReachabilityFlagsIsWWAN, NotReachable},
    };
    // The flags are printed on failure to tell which row went wrong.
    for (const Case& c : cases) EXPECT_EQ(networkStatusForFlags(c.flags), c.status) << c.flags;
}

// The status is looked up at each call, so an existing monitor sees the switch without its
// notifier having been started.
TEST_F(DeviceTest, RealModeFollowsTheNetworkSwitch) {
    auto internet = Reachability::reachabilityForInternetConnection();
    EXPECT_EQ(internet->currentReachabilityStatus(), ReachableViaWiFi);
    platform::setNetworkReachable(false);
    EXPECT_EQ(internet->currentReachabilityStatus(), NotReachable);
}

TEST_F(DeviceTest, EachChangePostsOnceOnMainForEveryStartedMonitor) {
    auto internet = Reachability::reachabilityForInternetConnection();
    auto host = Reachability::reachabilityWithHostName("www.kelo.example");
    // Never started, so it must post nothing, yet its status can still be read at the end.
    auto idle = Reachability::reachabilityForInternetConnection();
    ASSERT_TRUE(internet->startNotifier());
    ASSERT_TRUE(host->startNotifier());
    NotificationRecorder changes(kReachabilityChangedNotification);
    // Gathers over all deliveries, so a single notification off the main thread is enough to fail
    // the check at the end.
    bool offMain = false;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        kReachabilityChangedNotification, nullptr, nullptr,
        [&](const std::shared_ptr<NSNotification>&) { offMain |= !NSThread::isMainThread(); });

    platform::reachability::setNetwork(Network::WWAN);
    EXPECT_EQ(changes.count(), 0u);  // delivered by the main run loop, not inside the call
    runUntilIdle();
    // One each from the internet and the host monitor.
    ASSERT_EQ(changes.count(), 2u);
    EXPECT_EQ(internet->currentReachabilityStatus(), ReachableViaWWAN);
    // A mobile network counts as reachable for the general network switch as well.
    EXPECT_TRUE(platform::isNetworkReachable());

    // The same network again changes nothing; a host of its own moves only its monitor.
    changes.clear();
    platform::reachability::setNetwork(Network::WWAN);
    platform::reachability::setHostFlags("www.kelo.example", std::nullopt);
    runUntilIdle();
    // The repeated WWAN adds nothing; the one notification comes from the host, whose flags have
    // just been taken away. With no flags to read, getFlags() fails and the status falls to
    // NotReachable.
    ASSERT_EQ(changes.count(), 1u);
    EXPECT_EQ(changes.last()->object(), host);
    SCNetworkReachabilityFlags flags = 0;
    EXPECT_FALSE(host->getFlags(flags));
    EXPECT_EQ(host->currentReachabilityStatus(), NotReachable);

    changes.clear();
    // Stopped before the network goes down, so only the internet monitor is left to report it.
    host->stopNotifier();
    platform::reachability::setNetwork(Network::None);
    runUntilIdle();
    ASSERT_EQ(changes.count(), 1u);
    EXPECT_EQ(changes.last()->object(), internet);
    EXPECT_FALSE(platform::isNetworkReachable());
    EXPECT_EQ(idle->currentReachabilityStatus(), NotReachable);
    EXPECT_FALSE(offMain);
    // The observer's callback refers to the local offMain, so it must be removed before the test
    // returns.
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

// Monitoring gates the sensor: a state set while it is off is neither kept nor announced.
TEST_F(DeviceTest, ProximityPostsOnlyWhileMonitoring) {
    auto sensor = ProximitySensor::sharedSensor();
    NotificationRecorder changes(UIDeviceProximityStateDidChangeNotification);
    sensor->setProximityState(true);
    EXPECT_EQ(changes.count(), 0u);
    EXPECT_FALSE(sensor->proximityState());

    sensor->setProximityMonitoringEnabled(true);
    sensor->setProximityState(true);
    // Setting the same state twice posts once, so the count stays at 1 until the state really
    // changes.
    sensor->setProximityState(true);
    EXPECT_EQ(changes.count(), 1u);
    EXPECT_TRUE(sensor->proximityState());
    sensor->setProximityState(false);
    EXPECT_EQ(changes.count(), 2u);

    sensor->setProximityMonitoringEnabled(false);
    sensor->setProximityState(true);
    EXPECT_EQ(changes.count(), 2u);
}

// The agent text writes the version with an underscore, so 9.1 appears as 9_1.
TEST_F(DeviceTest, WebViewAgentIsTheBundleText) {
    std::string agent = platform::webViewUserAgent();
    EXPECT_NE(agent.find("iPhone OS 9_1"), std::string::npos) << agent;
}

}  // namespace
