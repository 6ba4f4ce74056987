/*
 * Checks the identity and network state that the app reads from the device, with the platform's
 * simulated keychain, advertising identifier and reachability flags standing behind the real
 * calls. The tests change that simulated state, let the run loop deliver what follows, and then
 * compare values or count reposted notifications. Network state outlives a single test, so the
 * fixture puts it back at teardown.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/api/NetworkManager.h"
#include "core/api/ReachabilityManager.h"
#include "core/api/SystemUtil.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/services/device/ASIdentifierManager.h"
#include "platform/services/device/Keychain.h"
#include "platform/services/device/Reachability.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/VirtualClockTest.h"

namespace {

using platform::reachability::Network;

class DeviceIdentityTest : public kelotest::VirtualClockTest {
protected:
    void TearDown() override {
        platform::setNetworkReachable(true);
        kelotest::VirtualClockTest::TearDown();
    }
    // What a relaunch after a reinstall leaves: the device area, nothing else.
    void reinstall() {
        // Dropping the singletons makes the next appAdId call open its keychain item again, so the
        // value has to come from the keychain and not from an object left in memory.
        platform::resetAllSingletons();
        std::filesystem::remove_all(sandboxPath());
        // The folder is made again because remove_all takes the sandbox directory itself, not just
        // its contents.
        std::filesystem::create_directories(sandboxPath());
    }
};

TEST_F(DeviceIdentityTest, AdvertisingIdentifierFixedInTheKeychain) {
    // The identifier must be set before the first appAdId call, since that call stores whatever it
    // finds.
    ASSERT_TRUE(platform::advertising::setIdentifier("11111111-2222-3333-4444-555555555555"));
    EXPECT_EQ(ApplicationUtils::appAdId(), "11111111-2222-3333-4444-555555555555");

    platform::advertising::resetIdentifier();  // the user reset it
    reinstall();
    EXPECT_EQ(ApplicationUtils::appAdId(), "11111111-2222-3333-4444-555555555555");
    // realIDFA asks the system each time and so sees the reset, while appAdId keeps the stored
    // text.
    EXPECT_NE(ApplicationUtils::realIDFA(), ApplicationUtils::appAdId());
    // A UUID's text is 32 hexadecimal digits and 4 hyphens, 36 characters.
    EXPECT_EQ(ApplicationUtils::realIDFA().size(), 36u);

    Value stored;
    // Reads the item directly, which pins the account and service names: changing either would
    // lose the identifier of existing installs.
    ASSERT_EQ(SecItemCopyMatching({{kSecClass, kSecClassGenericPassword},
                                   {kSecAttrAccount, "kelorusomi"},
                                   {kSecAttrService, "appAdId"},
                                   {kSecReturnData, true}},
                                  &stored),
              errSecSuccess);
    EXPECT_EQ(stored.data()->string(), "11111111-2222-3333-4444-555555555555");

    // Without the framework there is no shared manager, and realIDFA answers with empty text.
    platform::advertising::setFrameworkAvailable(false);
    EXPECT_EQ(ApplicationUtils::realIDFA(), "");
}

TEST_F(DeviceIdentityTest, ConnectedToNetwork) {
    EXPECT_TRUE(SystemUtil::connectedToNetwork());
    // Reachable alone is not enough: a route that still requires a connection to be made counts as
    // not connected.
    platform::reachability::setAddressFlags(kSCNetworkReachabilityFlagsReachable |
                                            kSCNetworkReachabilityFlagsConnectionRequired);
    EXPECT_FALSE(SystemUtil::connectedToNetwork());
    // No flags at all, as opposed to flags of zero, must also read as not connected.
    platform::reachability::setAddressFlags(std::nullopt);
    EXPECT_FALSE(SystemUtil::connectedToNetwork());
    EXPECT_EQ(SystemUtil::getAppBuildNo(), "4.4.0.1");
    EXPECT_EQ(SystemUtil::getCurrentVersion(), "4.4.0");
    EXPECT_FALSE(SystemUtil::isSimulator());
}

TEST_F(DeviceIdentityTest, ReachabilityManagerRepostsChanges) {
    auto manager = ReachabilityManager::sharedManager();
    kelotest::NotificationRecorder reposted(kNetworkReachabilityManagerNotification);
    platform::reachability::setNetwork(Network::None);
    // The change is delivered through the run loop, so the count is read only once that is idle.
    runUntilIdle();
    ASSERT_EQ(reposted.count(), 1u);
    EXPECT_EQ(reposted.last()->object(), manager->hostReach());

    // Back in the foreground: offline and not connected agree, so it posts once.
    reposted.clear();
    NSNotificationCenter::defaultCenter()->postNotificationName(kApplicationWillEnterForegroundNotification, nullptr);
    EXPECT_EQ(reposted.count(), 1u);

    // The host reachable while the connection test says no: they disagree, nothing is posted.
    reposted.clear();
    platform::reachability::setAddressFlags(0);
    platform::reachability::setHostFlags(ReachabilityManager::kWatchedHost, kSCNetworkReachabilityFlagsReachable);
    runUntilIdle();
    // Setting the flags may itself have caused posts; they are cleared so that only the direct
    // call below is counted.
    reposted.clear();
    manager->appRunStatuschanged();
    EXPECT_EQ(reposted.count(), 0u);

    // Now the address test and the watched host both say reachable, so they agree and one
    // notification goes out.
    platform::reachability::setAddressFlags(kSCNetworkReachabilityFlagsReachable);
    manager->appRunStatuschanged();
    EXPECT_EQ(reposted.count(), 1u);
}

TEST_F(DeviceIdentityTest, NetworkManagerInstanceCanBeForgotten) {
    auto first = NetworkManager::sharedManager();
    EXPECT_EQ(NetworkManager::sharedManager(), first);
    // Stopping the watch also gives up the shared instance; the next sharedManager call makes
    // another, which must still report the current network.
    first->stopNetWorkWatch();
    EXPECT_NE(NetworkManager::sharedManager(), first);
    platform::reachability::setNetwork(Network::WWAN);
    EXPECT_EQ(NetworkManager::sharedManager()->checkNowNetWorkStatus(), NetworkManager::StatusWWAN);
}

}  // namespace
