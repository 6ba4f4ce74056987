#pragma once
// The fixture of the matching screens' tests: the UI driver's fixture (virtual clock, key
// window, the application active), every request answered by the scripted transport, a
// navigation stack to push on, and helpers to log in, give the user a profile, put the device
// somewhere, answer a path and read what was sent.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/api/KLHttpClient.h"
#include "core/api/NSDictionary+URLEncoding.h"
#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "shell/links/LinkRecorder_test.h"
#include "tests/support/Dates.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/UIDriverTest.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace matchingtest {

class MatchingTest : public kelotest::UIDriverTest {
protected:
    // 2016-07-27 16:41:05 in Shanghai: "today" of every test.
    static NSDate now() { return kelotest::wallClock(2016, 7, 27, 16, 41, 5); }

    // Orders open on a recorded entry: the trip's screens are above this folder.
    kelotest::LinkRecorder orderLinks;

    void SetUp() override {
        UIDriverTest::SetUp();
        orderLinks.installOrderEntry();
        platform::VirtualClock::setWallTime(now().timeIntervalSince1970());
        platform::resetURLLoading();
        net().reset();
        net().install();
        KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
        UIApplication::sharedApplication()->becomeActive();
        // The current user's own fetch after a login is not what these tests look at.
        net().on("POST", "*User/userInfoGet*").reply(200, R"({"code":1,"message":"no"})");
    }
    void TearDown() override {
        net().reset();
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }

    static platform::ScriptedTransport& net() { return *platform::ScriptedTransport::shared(); }

    // Answers a path ("/BookingDriver/getBookingRideList") with a JSON reply.
    static platform::ScriptedRule& answer(const std::string& path, const Json& reply) {
        return net().on("POST", "*" + path).replyJson(200, reply).header("Content-Type", "text/html");
    }
    static platform::ScriptedRule& answer(const std::string& path, const std::string& reply) {
        return net().on("POST", "*" + path).reply(200, reply).header("Content-Type", "text/html");
    }
    static platform::ScriptedRule& answer(const std::string& path, const char* reply) { return answer(path, std::string(reply)); }
    // The forms sent to a path, oldest first.
    static std::vector<ValueDictionary> sent(const std::string& path) {
        std::vector<ValueDictionary> forms;
        for (const auto& request : net().requestLog()) {
            if (request.url.size() >= path.size() && request.url.compare(request.url.size() - path.size(), path.size(), path) == 0)
                forms.push_back(NSDictionary_URLEncoding::decodeString(request.bodyString()));
        }
        return forms;
    }
    static std::string text(const Value& value) { return value.stringValue().value_or("<nil>"); }
    // Lets replies in flight arrive and their work run.
    static void settle() {
        kelotest::pumpMainLoop(0.025);
        kelotest::VirtualClockTest::runUntilIdle();
    }

    // A session for the user; the current user's record (merged) when given.
    static void login(const std::string& cid = "u-7", const std::string& token = "tok-7", const ValueDictionary& record = {}) {
        KLAuth::saveSession(cid, token);
        ValueDictionary merged = record;
        merged.set("cid", cid);
        KLUser::currentUser()->refreshWithEntities(merged);
    }
    // The device's last known place, as the location service finds it when it starts (call
    // before anything asks the service).
    static void placeDevice(double latitude, double longitude, const std::string& name = "人民广场") {
        auto here = KLLocation::initWithCoordinate({latitude, longitude});
        here->setShort_address(name);
        here->setAddress("上海市黄浦区" + name);
        auto defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObject(Value(NSKeyedArchiver::archivedDataWithRootObject(Value(here))), kCachedUserLocationKey);
        defaults->synchronize();
    }

    std::shared_ptr<UINavigationController> showNavigation() {
        auto nav = kelotest::makePlainNavigation();
        nav->topViewController()->setTitle("首页");
        window->setRootViewController(nav);
        ui.settle();
        return nav;
    }
    void push(const std::shared_ptr<UINavigationController>& nav, const UIViewControllerRef& page) {
        nav->pushViewController(page, false);
        ui.settle();
    }
    static std::vector<std::string> toasts() { return KLNotifyViewManager::defaultManager()->shownMessages(); }
};

// A ride list item as the server sends it (the keys the order cell reads).
inline Json rideItem(long long id, const std::string& status = "new", Json extra = Json::object()) {
    Json item = {{"id", id},
                 {"status", status},
                 {"type", 3},
                 {"time_type", 0},
                 {"priceText", ""},
                 {"plan_start_time", "20160728083000"},
                 {"create_time", "20160727160000"},
                 {"driver_received_price", 35.5},
                 {"from_poi", {{"latitude", "31.230000"}, {"longitude", "121.470000"}, {"short_address", "人民广场"},
                               {"long_address", "上海市黄浦区人民广场"}, {"business", ""}}},
                 {"to_poi", {{"latitude", "31.240000"}, {"longitude", "121.500000"}, {"short_address", "陆家嘴"},
                             {"long_address", "上海市浦东新区陆家嘴"}, {"business", "陆家嘴"}}},
                 {"passenger_user_info", {{"cid", "p-" + std::to_string(id)}, {"name", "乘客" + std::to_string(id)},
                                          {"gender", "2"}, {"phone", "138****0001"}, {"logourl", ""}}}};
    for (const auto& [key, value] : extra.items()) item[key] = value;
    return item;
}

// "r,g,b" of a colour in 0...255, or "none".
inline std::string rgbOf(const UIColorRef& colour) {
    CGFloat r = 0, g = 0, b = 0, a = 0;
    if (!colour || !colour->getRed(&r, &g, &b, &a)) return "none";
    auto part = [](CGFloat v) { return std::to_string(static_cast<int>(std::lround(v * 255))); };
    return part(r) + "," + part(g) + "," + part(b);
}

inline Json listReply(const std::vector<Json>& items) {
    Json list = Json::array();
    for (const auto& item : items) list.push_back(item);
    return {{"code", 0}, {"message", ""}, {"list", list}, {"total_count", items.size()}};
}

}  // namespace matchingtest
