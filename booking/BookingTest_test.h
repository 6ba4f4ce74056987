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
#include "core/model/UserInfoEntity.h"
#include "core/store/KLCommonConfigsManager.h"
#include "map/KLLocation.h"
#include "map/KLLocationService.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "shell/screens/KLBaseController.h"
#include "shell/screens/KLBaseNavigationController.h"
#include "shell/session/GlobalObj.h"
#include "shell/session/KLAuth.h"
#include "tests/support/Dates.h"
#include "tests/support/UIDriverTest.h"

namespace bookingtest {

using FormFields = std::map<std::string, std::string>;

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
        if (!reply.contains("code")) reply["code"] = 0;
        if (!reply.contains("message")) reply["message"] = "";
        auto& rule = net().on("POST", "*" + path + "*");
        rule.reply(200, reply.dump()).header("Content-Type", "text/html");
        return rule;
    }
    // The form fields of every request to the path, in the order they were sent.
    static std::vector<FormFields> sent(const std::string& path) {
        std::vector<FormFields> out;
        for (const auto& r : net().requestLog()) {
            if (r.url.find(path) != std::string::npos) out.push_back(formOf(r.bodyString()));
        }
        return out;
    }
    static FormFields formOf(const std::string& body) {
        FormFields fields;
        std::size_t at = 0;
        while (at <= body.size()) {
            const std::size_t amp = body.find('&', at);
            const std::string pair = body.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
            const std::size_t eq = pair.find('=');
            if (!pair.empty()) fields[decode(pair.substr(0, eq))] = eq == std::string::npos ? "" : decode(pair.substr(eq + 1));
            if (amp == std::string::npos) break;
            at = amp + 1;
        }
        return fields;
    }
    static std::string decode(const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '+') out += ' ';
            else if (text[i] == '%' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else out += text[i];
        }
        return out;
    }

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
