#pragma once
// The fixture of the booking forms' tests: the UI driver's fixture (virtual clock, key window,
// the application active), the wall clock on Wednesday 2016-07-27 10:36:00 in Shanghai, the API
// answered by the scripted transport, and helpers for the requests the forms send, the
// server's common configuration, the session and the profile.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "core/api/KLHttpClient.h"
#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/store/KLCommonConfigsManager.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "tests/support/Dates.h"
#include "tests/support/ScriptedForms.h"
#include "tests/support/UIDriverTest.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace bookingtest {

using FormFields = kelotest::FormFields;

class BookingTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
        net().reset();
        net().install();
        KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
        setNow(2016, 7, 27, 10, 36);
        UIApplication::sharedApplication()->becomeActive();
    }
    void TearDown() override {
        net().reset();
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }

    static platform::ScriptedTransport& net() { return *platform::ScriptedTransport::shared(); }

    static void setNow(int year, int month, int day, int hour, int minute, double second = 0) {
        platform::VirtualClock::setWallTime(kelotest::wallClock(year, month, day, hour, minute, second));
        // The host record is kept by wall time: keep it alive across the jump.
        KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
    }
    // "yyyyMMddHHmmss" of a wall-clock time in Shanghai.
    static std::string timeText(int year, int month, int day, int hour, int minute) {
        return platform::stringFromDate(kelotest::wallClock(year, month, day, hour, minute), "yyyyMMddHHmmss");
    }

    // The path answers with the reply (code 0 unless it says otherwise).
    static platform::ScriptedRule& answer(const std::string& path, nlohmann::json reply) {
        return kelotest::answerJson(path, std::move(reply));
    }
    // The form fields of every request to the path, in the order they were sent.
    static std::vector<FormFields> sent(const std::string& path) { return kelotest::sentForms(path); }

    // The stored copy of the server's common configuration.
    static void setConfigs(const ValueDictionary& configs) {
        ValueDictionary config = configs;
        if (!config.contains("version")) config.set("version", 1);
        NSUserDefaults::standardUserDefaults()->setObject(Value(NSKeyedArchiver::archivedDataWithRootObject(Value(config))),
                                                          kCommonConfigKey);
    }
    static void logIn(const std::string& cid = "cid-1001") { KLAuth::saveSession(cid, "token-" + cid); }
    // The current user's record with the profile's commute times.
    static void setCommuteTimes(const std::string& onwork, const std::string& offwork) {
        auto user = UserInfoEntity::fromDictionary(
            nlohmann::json{{"cid", "cid-1001"}, {"user_profile_info", {{"onwork_time", onwork}, {"offwork_time", offwork}}}});
        GlobalObj::setUserInfoEntity(user);
    }
    static std::vector<std::string> events() { return UsageAnalytics::primary()->events(); }
};

// The booking fixture with a navigation stack in the window (a first screen at its root), where
// the reads the screens make on their own (banners, the order entry's detail) answer empty.
class BookingStackTest : public BookingTest {
protected:
    void SetUp() override {
        BookingTest::SetUp();
        first = alloc<KLBaseController>();
        first->init();
        root = alloc<KLBaseNavigationController>();
        root->initWithRootViewController(first);
        window->setRootViewController(root);
        answer("/Menu/getSysEventList", {{"list", nlohmann::json::array()}});
        answer("/BookingDriver/getRideOrderDetail", {{"ride", {{"id", 100001}}}});
        ui.settle();
    }

    // The device's last place, read when the location service is made.
    static void placeDevice() {
        auto here = KLLocation::initWithCoordinate({39.915, 116.404});
        here->setShort_address("天安门广场");
        here->setAddress("北京市东城区天安门广场");
        here->setCity("北京市");
        NSUserDefaults::standardUserDefaults()->setObject(Value(NSKeyedArchiver::archivedDataWithRootObject(Value(here))),
                                                          kCachedUserLocationKey);
    }
    static void land() {
        kelotest::runUntilLoadsLanded();
        runUntilIdle();
    }

    std::shared_ptr<KLBaseController> first;
    std::shared_ptr<KLBaseNavigationController> root;
};

}  // namespace bookingtest
