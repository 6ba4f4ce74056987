#pragma once
// The fixture of the order screens' tests (and of other screens that talk to the server, such
// as the service centre's): the UI driver's fixture (virtual clock, key window,
// the app active), a logged-in user (cid "1001"), the API answered by the scripted transport,
// a navigation stack with a plain first page, and rides written as JSON.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/api/KLHttpClient.h"
#include "core/api/NSDictionary+URLEncoding.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "tests/support/UIDriverTest.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace triptest {

inline constexpr const char* kMe = "1001";
inline constexpr const char* kOther = "2002";
inline constexpr const char* kThird = "3003";

// A ride record: id 8812, the logged-in user as its passenger, "new", same city, plus the
// given keys (a null value removes a key).
inline Json ride(const Json& changes = Json::object()) {
    Json r = {{"id", 8812},
              {"status", "new"},
              {"type", 3},
              {"plan_start_time", "20300105083000"},
              {"create_time", "20300105070000"},
              {"price", 30},
              {"suggest_price", 30},
              {"passenger_user_info", {{"cid", kMe}, {"name", "乘客小王"}}},
              {"from_poi", {{"latitude", "39.9"}, {"longitude", "116.4"}, {"short_address", "天安门"}}},
              {"to_poi", {{"latitude", "39.95"}, {"longitude", "116.45"}, {"short_address", "国贸"}}}};
    for (const auto& [key, value] : changes.items()) {
        if (value.is_null()) {
            r.erase(key);
        } else {
            r[key] = value;
        }
    }
    return r;
}

// The order detail reply of a ride.
inline Json detail(const Json& ride, const Json& more = Json::object()) {
    Json reply = {{"code", 0}, {"message", "ok"}, {"ride", ride}};
    for (const auto& [key, value] : more.items()) reply[key] = value;
    return reply;
}

class TripTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
        net().reset();
        net().install();
        KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
        UIApplication::sharedApplication()->becomeActive();
        KLAuth::saveSession(kMe, "token-1");
        UsageAnalytics::primary()->clearReports();
        nav = alloc<KLBaseNavigationController>();
        root = alloc<KLBaseController>();
        root->init();
        root->setTitle("首页");
        nav->initWithRootViewController(root);
        window->setRootViewController(nav);
        answerNotifiedDrivers();
        ui.settle();
    }
    void TearDown() override {
        net().reset();
        platform::resetURLLoading();
        nav.reset();
        root.reset();
        UIDriverTest::TearDown();
    }

    static platform::ScriptedTransport& net() { return *platform::ScriptedTransport::shared(); }
    // The waiting map asks for the notified drivers; unanswered, its toast would cover the
    // screen. None by default.
    static void answerNotifiedDrivers() {
        answer("BookingPassenger/getRideDrivers", Json{{"code", 0}, {"message", "ok"}, {"drivers", Json::array()}});
    }

    // Every request to the path answers with the JSON (newer answers win).
    static platform::ScriptedRule& answer(const std::string& path, const Json& reply) {
        auto& rule = net().on("POST", "*" + path + "*");
        rule.reply(200, reply.dump()).header("Content-Type", "text/html");
        return rule;
    }
    static platform::ScriptedRule& refuse(const std::string& path, int code, const std::string& message) {
        return answer(path, Json{{"code", code}, {"message", message}});
    }
    // The form parameters of every request to the path so far, oldest first.
    static std::vector<ValueDictionary> sent(const std::string& path) {
        std::vector<ValueDictionary> out;
        for (const auto& r : net().requestLog()) {
            if (r.url.find(path) != std::string::npos) out.push_back(NSDictionary_URLEncoding::decodeString(r.bodyString()));
        }
        return out;
    }
    static std::string param(const ValueDictionary& form, const std::string& key) {
        return form[key].stringValue().value_or("<none>");
    }

    // The classes of the navigation stack, first screen first.
    std::vector<std::string> stack() const {
        std::vector<std::string> names;
        for (const auto& screen : nav->viewControllers()) names.push_back(screen->className());
        return names;
    }
    template <class T>
    std::shared_ptr<T> top() const {
        return std::dynamic_pointer_cast<T>(nav->topViewController());
    }
    // The top screen when it is of the named class: another feature's screen, made by its name,
    // read by key-value coding.
    UIViewControllerRef topNamed(const std::string& className) const {
        auto screen = nav->topViewController();
        return screen && screen->className() == className ? screen : nullptr;
    }
    void push(const UIViewControllerRef& screen, bool animated = false) {
        nav->pushViewController(screen, animated);
        ui.settle();
    }
    // Lets the scripted replies arrive and the tree settle.
    void settle() {
        runUntilIdle();
        ui.settle();
    }
    // The same without waiting for animations to end (no time passes): for screens with a
    // long-running animation (a countdown ring).
    void settleNow() {
        ui.runUntilIdle();
        runUntilIdle();
        ui.runUntilIdle();
    }
    void pushNow(const UIViewControllerRef& screen) {
        nav->pushViewController(screen, false);
        settleNow();
    }

    std::shared_ptr<KLBaseNavigationController> nav;
    std::shared_ptr<KLBaseController> root;
};

}  // namespace triptest
