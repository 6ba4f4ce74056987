/*
 * Tests the signing of API requests, the client information sent in the header, and the device and
 * network facts behind them. The fixture puts the wall clock at a fixed moment, so the time stamp,
 * the request key and the signatures come out as constants. Tests set simulated platform state
 * such as session, location or network, then ask RequestUtils; clientInfo() decrypts the header,
 * so they compare what would be sent.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <functional>

#include "core/api/DeviceUtils.h"
#include "core/api/NSString+Encoding.h"
#include "core/api/NetworkManager.h"
#include "core/api/RequestUtils.h"
#include "core/api/ToolHelper.h"
#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/PushNotificationCenter.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/services/device/ASIdentifierManager.h"
#include "platform/services/device/Reachability.h"
#include "platform/services/location/SimulatedDevice.h"
#include "platform/services/map/CoordinateConversion.h"
#include "platform/uikit/app/UIApplication.h"
#include "tests/support/VirtualClockTest.h"

namespace {

// 2016-07-27 16:41:05 in Asia/Shanghai.
constexpr double kFixedNow = 1469608865.0;
constexpr const char* kFixedTs = "20160727164105";
// Worked out by hand from the actid, the time stamp and the bundle's salt.
constexpr const char* kFixedVKey = "24EE4F2215040277C14BA581E474EDA2";

class RequestSignatureTest : public kelotest::VirtualClockTest {
protected:
    void SetUp() override {
        kelotest::VirtualClockTest::SetUp();
        platform::VirtualClock::setWallTime(kFixedNow);
    }
    // NetworkKindInClientInfo ends with the network at None, so reachability is put back before
    // the base tears down.
    void TearDown() override {
        platform::setNetworkReachable(true);
        kelotest::VirtualClockTest::TearDown();
    }
    // Takes the fixed key and the limit of 50 that signParameters uses, so a result here equals
    // the "sig" of a request with the same parameters at kFixedNow.
    static std::string sig(const ValueDictionary& params) {
        return ToolHelper::signature(&params, std::string(kFixedVKey), 50).value_or("(nil)");
    }
    // Goes through clientInfoHeader, so the cached header is read when nothing changed. The key
    // must match the one getDESKey takes from the bundle settings. When nothing parses, the
    // failure is recorded and the test goes on with an empty object.
    static Json clientInfo() {
        auto plain = NSString_Encoding::DESDecryptWithKey(RequestUtils::clientInfoHeader(), "Tq9wLm2Zc0A=");
        EXPECT_TRUE(plain);
        auto json = platform::parseJson(plain.value_or(""));
        EXPECT_TRUE(json && json->is_object());
        return json.value_or(Json::object());
    }
};

TEST_F(RequestSignatureTest, RequestKeyOfAFixedTime) {
    EXPECT_EQ(RequestUtils::getTimeString(), kFixedTs);
    EXPECT_EQ(RequestUtils::getPram(kFixedTs), "uqjq_wqz20160727164105");
    EXPECT_EQ(RequestUtils::getVKey(RequestUtils::getPram(kFixedTs)), kFixedVKey);
    // Lower-case input gives the same key (it is upper-cased first).
    EXPECT_EQ(RequestUtils::getVKey("UQJQ_WQZ20160727164105"), kFixedVKey);
    advance(0.9);
    EXPECT_EQ(RequestUtils::getTimeString(), kFixedTs);  // within the second: the same key
    advance(0.2);
    EXPECT_EQ(RequestUtils::getTimeString(), "20160727164106");
}

TEST_F(RequestSignatureTest, SignatureTable) {
    std::string cn60;
    // U+4E00 to U+4E3B: distinct characters of one UTF-16 unit each, so 60 units exceed the limit
    // of 50 and the place of the cut shows in the signature.
    for (int i = 0; i < 60; ++i) platform::appendCodePoint(cn60, 0x4E00 + i);
    // The emoji is a surrogate pair at units 49 and 50, counted from 0, so a cut after 50 units
    // would fall between its two halves.
    std::string cn49emoji = NSString::substringToIndex(cn60, 49) + "😀";
    // The last row tells two sort orders apart: 😀 begins with the unit D83D, below the FF01 of ！,
    // so it comes first by UTF-16 units, while by code points U+FF01 precedes U+1F600.
    struct Case {
        const char* what;
        ValueDictionary params;
        const char* sig;
    } cases[] = {
        {"hand-checked", {{"ride_id", "123"}, {"name", "张三"}, {"a_b", "1"}, {"a", "2"}},
         "069cfa05f59cab13a864e31230b8a9cb"},
        {"no parameters: the key alone", {}, "8580590cd66bd4c905f4d78cda843a8b"},
        {"60 Chinese characters signed as 50", {{"t", cn60}}, "761f15de20df25f2df5e908ca69a1b7f"},
        {"a cut inside an emoji steps back to 16 characters", {{"t", cn49emoji}}, "6d03f3ef32a1fc02c81ea723d77943e6"},
        {"ASCII before an emoji at the limit", {{"t", std::string(49, 'a') + "😀"}}, "87eba51781dcf24e8995a11e5e1013a1"},
        {"a short emoji text whole", {{"t", "ok😀"}}, "dfe2ca5835a04cee8771e1438e651cec"},
        {"numbers as the body writes them", {{"n", 12}, {"f", 1.5}, {"b", true}}, "40c827562291a07c6a25c70d33f2db9c"},
        {"binary upload data as hex groups", {{"data", NSData(std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5})}},
         "79cbc7529392be05c6cf5e61c78e3cc2"},
        {"sorted by UTF-16 units, not code points", {{"k！", "2"}, {"k😀", "1"}}, "1dad55591ce1f53e702b2abdfac060da"},
    };
    for (const Case& c : cases) EXPECT_EQ(sig(c.params), c.sig) << c.what;
    // Null parameters still give a signature, but a missing key gives none; signParameters puts
    // the fallback signature in place of a missing or empty one.
    EXPECT_EQ(ToolHelper::signature(nullptr, std::string("k"), 50), "8ce4b16b22b58894aa86c421e8759df3");
    EXPECT_EQ(ToolHelper::signature(nullptr, std::nullopt, 50), std::nullopt);
    EXPECT_EQ(ToolHelper::cutForSignature(cn60, 0), cn60);  // no limit
}

TEST_F(RequestSignatureTest, SigningProcedure) {
    KLAuth::saveSession("1001", "tok-1001");
    // The first four are the parameters of the hand-checked row in SignatureTable; the other three
    // are reserved keys that the default ReservedKeys::Dropped removes before signing, so the same
    // signature must come out.
    ValueDictionary params{{"ride_id", "123"}, {"name", "张三"}, {"a_b", "1"}, {"a", "2"},
                           {"token", "caller"}, {"ts", "1999"}, {"actid", "x"}};
    RequestUtils::signParameters(params);
    RequestUtils::addSessionToken(params);
    EXPECT_EQ(params["sig"], Value("069cfa05f59cab13a864e31230b8a9cb"));  // the caller's reserved keys are not signed
    EXPECT_EQ(params["token"], Value("tok-1001"));
    EXPECT_EQ(params["ts"], Value(kFixedTs));
    EXPECT_EQ(params["vkey"], Value(kFixedVKey));
    EXPECT_EQ(params["actid"], Value("uqjq_wqz"));
    EXPECT_EQ(params["version"], Value("4.4.0"));
    EXPECT_EQ(params["mobiletype"], Value("1"));

    KLAuth::logoutCompletion({});
    // Without a session the stale token is neither signed nor sent: filterParams drops it and
    // encapsulate sets none. The signature is then that of the row without parameters.
    ValueDictionary anonymous{{"token", "stale"}};
    RequestUtils::signParameters(anonymous);
    RequestUtils::addSessionToken(anonymous);
    EXPECT_FALSE(anonymous.contains("token"));
    EXPECT_EQ(anonymous["sig"], Value("8580590cd66bd4c905f4d78cda843a8b"));

    ValueDictionary removed;
    ValueDictionary all{{"actid", 1}, {"version", 2}, {"token", 3}, {"ts", 4}, {"vkey", 5}, {"mobiletype", 6}, {"x", 7}};
    removed = RequestUtils::filterParams(all);
    EXPECT_EQ(removed.size(), 6u);
    EXPECT_EQ(all.keys(), std::vector<std::string>{"x"});
}

TEST_F(RequestSignatureTest, ClientInfoWithoutLocationOrToken) {
    Json info = clientInfo();
    EXPECT_EQ(info["version"], "4.4.0");
    EXPECT_EQ(info["mobiletype"], "1");
    EXPECT_EQ(info["model"], "iPhone7,2");
    EXPECT_EQ(info["os"], "iPhone OS_9.1;v4.4.0.1");
    EXPECT_EQ(info["screen"], "667*375");
    EXPECT_EQ(info["idfa"].get<std::string>().size(), 36u);
    // Both optional keys are left out: cur_idfa because the current identifier still equals the
    // app's own, deviceToken because none was saved.
    EXPECT_FALSE(info.contains("cur_idfa"));
    EXPECT_FALSE(info.contains("deviceToken"));
    // Without a fix the three location keys stay, with empty text.
    EXPECT_EQ(info["longitude"], "");
    EXPECT_EQ(info["latitude"], "");
    EXPECT_EQ(info["location_time"], "");
    EXPECT_EQ(info["role"], "1");
    EXPECT_EQ(info["net"], "wifi");
    EXPECT_EQ(info["identifier"], "com.kelorusomi.kelo");
    // Reading a missing key with operator[] on a non-const Json adds it as null, so the size alone
    // can't prove that the keys above were there; the loop below catches such nulls.
    EXPECT_EQ(info.size(), 12u);
    for (const auto& [key, value] : info.items()) EXPECT_TRUE(value.is_string()) << key;
}

TEST_F(RequestSignatureTest, ClientInfoWithLocationTokenAndUser) {
    // The location service names a fix of the device a minute ago (the app active, location
    // allowed while in use: the map SDK's service locates).
    platform::launchApplication("", "");
    platform::location::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
    // The simulated device takes WGS-84 while the service reports BD-09, so the target is
    // converted to come out as 31.2304 and 121.4737.
    platform::location::moveTo(platform::map::bd09ToWgs84({31.2304, 121.4737}));
    // Gives the fix a time of its own: 16:41:05 less 60 s makes location_time 16:40:05, apart from
    // the time the header is built.
    platform::VirtualClock::setWallTime(kFixedNow - 60);
    auto service = KLLocationService::defaultService();
    ASSERT_TRUE(runUntil([&] {
        platform::VirtualClock::advance(0.05);
        return service->currentLocation() != nullptr;
    }));
    platform::VirtualClock::setWallTime(kFixedNow);
    PushNotificationCenter::saveDeviceToken("a1b2c3");
    auto user = alloc<UserInfoEntity>();
    user->cid = "1001";
    user->role = 2;
    GlobalObj::setUserInfoEntity(user);
    // Read before the reset, since appAdId keeps its value across it while realIDFA follows the
    // new one; the difference is what brings cur_idfa into the information.
    std::string fixed = ApplicationUtils::appAdId();
    platform::advertising::resetIdentifier();  // the user reset the identifier since

    Json info = clientInfo();
    EXPECT_EQ(info["longitude"], "121.473700");
    EXPECT_EQ(info["latitude"], "31.230400");
    EXPECT_EQ(info["location_time"], "20160727164005");
    EXPECT_EQ(info["deviceToken"], "a1b2c3");
    EXPECT_EQ(info["role"], "2");
    EXPECT_EQ(info["idfa"], fixed);
    EXPECT_EQ(info["cur_idfa"], ApplicationUtils::realIDFA());
    EXPECT_NE(info["cur_idfa"], fixed);

    // GlobalObj holds this same record, so clearing the cid here is enough; role 2 is then ignored
    // for the default "1".
    user->cid.clear();  // a record without a cid: nobody is logged in
    EXPECT_EQ(clientInfo()["role"], "1");
}

// The header is kept while nothing it is made of changes and made again when anything does:
// each step changes one input, and the header changes with it to what a fresh build gives.
TEST_F(RequestSignatureTest, ClientInfoHeaderFollowsEachOfItsInputs) {
    platform::launchApplication("", "");
    platform::location::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
    auto service = KLLocationService::defaultService();
    // The map SDK's service locates at once, then again when its restart timer fires.
    auto locate = [&](double latitude, double longitude) {
        platform::location::moveTo(platform::map::bd09ToWgs84({latitude, longitude}));
        // Once there is a fix, the next one waits for the restart interval, so the clock skips it;
        // the first call needs no skip.
        if (service->currentLocation()) platform::VirtualClock::advance(KLLocationService::kRestartSeconds);
        ASSERT_TRUE(runUntil([&] {
            platform::VirtualClock::advance(0.05);
            auto fix = service->currentLocation();
            return fix && std::abs(fix->coordinate().latitude - latitude) < 1e-6;
        }));
    };
    // One record shared by the steps: they change it in place after it was handed to GlobalObj, so
    // the header must notice by reading the values, not through a setter.
    auto user = alloc<UserInfoEntity>();
    auto signIn = [&](std::int64_t role) {
        KLAuth::saveSession("1001", "tok-1001");
        user->cid = "1001";
        user->role = role;
        GlobalObj::setUserInfoEntity(user);
    };
    using platform::reachability::Network;
    struct Step {
        const char* input;
        std::function<void()> change;
        const char* key;
        const char* value;
    };
    // Each step starts from the state the one before left, and its change must alter the text. So
    // the role goes back to 2 before signing out: a record without a cid is sent as role "1", and
    // from role 1 the header would not change.
    const Step steps[] = {
        {"a first location", [&] { locate(31.2304, 121.4737); }, "latitude", "31.230400"},
        {"the location moves", [&] { locate(31.1989, 121.4369); }, "latitude", "31.198900"},
        {"the network", [] { platform::reachability::setNetwork(Network::WWAN); }, "net", "3g"},
        {"a driver signs in (session and role)", [&] { signIn(2); }, "role", "2"},
        {"the role", [&] { user->role = 1; }, "role", "1"},
        {"a push token", [] { PushNotificationCenter::saveDeviceToken("a1b2c3"); }, "deviceToken", "a1b2c3"},
        {"a new push token", [] { PushNotificationCenter::saveDeviceToken("d4e5f6"); }, "deviceToken", "d4e5f6"},
        {"the role again", [&] { user->role = 2; }, "role", "2"},
        {"signed out: the record keeps no cid", [&] {
             KLAuth::logoutCompletion({});
             user->cid.clear();
         }, "role", "1"},
        {"the network again", [] { platform::reachability::setNetwork(Network::WiFi); }, "net", "wifi"},
    };
    std::string last = RequestUtils::clientInfoHeader();
    EXPECT_EQ(RequestUtils::clientInfoHeader(), last);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.input);
        step.change();
        const std::string header = RequestUtils::clientInfoHeader();
        EXPECT_NE(header, last);
        // getClientInfo and getDESKey go round the cache. The cipher's vector is fixed by the key,
        // so equal text gives an equal header and a stale one would differ.
        EXPECT_EQ(header, RequestUtils::getDESKey(RequestUtils::getClientInfo()));
        EXPECT_EQ(clientInfo()[step.key], step.value);
        EXPECT_EQ(RequestUtils::clientInfoHeader(), header);  // and kept until the next change
        last = header;
    }
}

TEST_F(RequestSignatureTest, NetworkKindInClientInfo) {
    using platform::reachability::Network;
    struct Case {
        Network network;
        const char* net;
    } cases[] = {{Network::WiFi, "wifi"}, {Network::WWAN, "3g"}, {Network::None, ""}};
    for (const Case& c : cases) {
        platform::reachability::setNetwork(c.network);
        EXPECT_EQ(DeviceUtils::getNetStatus(), c.net);
        EXPECT_EQ(clientInfo()["net"], c.net);
    }
}

TEST_F(RequestSignatureTest, NetworkStatusFromFlags) {
    // No flags count as not reachable. Reachable alone gives 1, over WWAN 4. A required connection
    // turns it to 0, unless it comes up on demand with no intervention needed, as the last two
    // rows contrast.
    struct Case {
        std::optional<std::uint32_t> flags;
        int status;
    } cases[] = {
        {std::nullopt, 0},
        {0, 0},
        {kSCNetworkReachabilityFlagsReachable, 1},
        {kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN, 4},
        {kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsConnectionRequired, 0},
        {kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsConnectionRequired |
             kSCNetworkReachabilityFlagsConnectionOnDemand, 1},
        {kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsConnectionRequired |
             kSCNetworkReachabilityFlagsConnectionOnTraffic | kSCNetworkReachabilityFlagsInterventionRequired, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(NetworkManager::statusForFlags(c.flags), c.status);
    platform::reachability::setAddressFlags(std::nullopt);
    EXPECT_EQ(NetworkManager::sharedManager()->checkNowNetWorkStatus(), 0);
}

TEST_F(RequestSignatureTest, DeviceFacts) {
    EXPECT_EQ(DeviceUtils::platformString("x86_64"), "Simulator");
    EXPECT_EQ(DeviceUtils::platformString("iPad2,4"), "iPad 2 (WiFi)");
    // An identifier without a known name comes back unchanged; without an argument the device's
    // own is looked up, here still iPhone7,2.
    EXPECT_EQ(DeviceUtils::platformString("iPhone9,1"), "iPhone9,1");
    EXPECT_EQ(DeviceUtils::platformString(), "iPhone 6");
    EXPECT_TRUE(DeviceUtils::isIPhone6());
    // The facts are read from the settings at each call, so the same getters now describe another
    // device.
    platform::settings().deviceMachine = "iPhone4,1";
    platform::settings().screenWidth = 320;
    platform::settings().screenHeight = 480;
    EXPECT_TRUE(DeviceUtils::isIphone4Or4s());
    EXPECT_EQ(DeviceUtils::getScreen(), "480*320");
    EXPECT_EQ(DeviceUtils::getModel(), "iPhone");
    EXPECT_EQ(DeviceUtils::getOpenUDID().size(), 40u);
    EXPECT_EQ(RequestUtils::getAgent(), "iPhone iPhone OS 9.1;klcp4.4.0.1;" + DeviceUtils::getOpenUDID());
}

}  // namespace
