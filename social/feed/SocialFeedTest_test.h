/*
 * Gives feed and friend tests a fixed date, a scripted network and a key window, so that screens
 * run without a server or real waiting. SetUp installs the transport and a standing refusal for
 * the user's profile; a test then registers replies with answer(), usually logs in, shows a
 * navigation stack and drives a screen. settle() delivers the replies, after which sent() decodes
 * the logged request bodies and toasts() reads the messages shown. The transport, session, current
 * user and toast manager are shared objects, so replies must be registered before the action that
 * asks for them. postItem and postPage build the JSON those replies carry.
 */
#pragma once
// The fixture of the companion feed's tests: the UI driver's fixture (virtual clock, key
// window, the application active), every request answered by the scripted transport, and
// helpers to log in, answer a path, read what was sent and build post dictionaries.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/api/KLHttpClient.h"
#include "core/api/NSDictionary+URLEncoding.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "tests/support/Dates.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/UIDriverTest.h"
#include "ui/overlays/KLNotifyView.h"

namespace socialtest {

class SocialFeedTest : public kelotest::UIDriverTest {
protected:
    // 2016-07-27 16:41:05 in Shanghai.
    static NSDate now() { return kelotest::wallClock(2016, 7, 27, 16, 41, 5); }

    // The order matters: the base fixture comes first, and the wall time is set before the host
    // record, whose time is counted from that clock. 1e8 seconds is about 1157 days, far beyond
    // what a test advances.
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::VirtualClock::setWallTime(now().timeIntervalSince1970());
        platform::resetURLLoading();
        net().reset();
        net().install();
        KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
        UIApplication::sharedApplication()->becomeActive();
        net().on("POST", "*User/userInfoGet*").reply(200, R"({"code":1,"message":"no"})");
    }
    // Undoes SetUp in reverse: the scripted rules and URL loading are reset while the base fixture
    // still stands.
    void TearDown() override {
        net().reset();
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }

    static platform::ScriptedTransport& net() { return *platform::ScriptedTransport::shared(); }
    // The path is matched as the end of the URL, whatever the host. The rule is returned by
    // reference so that a caller can add times() or hold(). The JSON goes out labelled text/html,
    // so the client has to parse it in spite of the type.
    static platform::ScriptedRule& answer(const std::string& path, const Json& reply) {
        return net().on("POST", "*" + path).replyJson(200, reply).header("Content-Type", "text/html");
    }
    // The forms sent to a path, oldest first.
    static std::vector<ValueDictionary> sent(const std::string& path) {
        // A request counts when its URL ends with the path; the size test comes first because the
        // subtraction would wrap round for a shorter URL. A URL with a query after the path would
        // not match.
        std::vector<ValueDictionary> forms;
        for (const auto& request : net().requestLog()) {
            if (request.url.size() >= path.size() && request.url.compare(request.url.size() - path.size(), path.size(), path) == 0)
                forms.push_back(NSDictionary_URLEncoding::decodeString(request.bodyString()));
        }
        return forms;
    }
    // A value with no string form reads "<nil>", which keeps a missing key apart from an empty
    // string in a failed comparison.
    static std::string text(const Value& value) { return value.stringValue().value_or("<nil>"); }
    // The main loop is pumped first so that replies land, then the virtual clock runs until
    // nothing is left to do. That can carry it to the time-out of a held reply, so tests that hold
    // one must not call this meanwhile.
    static void settle() {
        kelotest::pumpMainLoop(0.025);
        kelotest::VirtualClockTest::runUntilIdle();
    }
    // The user is refreshed with a cid alone; a test that needs profile fields, such as addresses,
    // refreshes again with them.
    static void login(const std::string& cid = "u-7", const std::string& token = "tok-7") {
        KLAuth::saveSession(cid, token);
        KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"cid", cid}});
    }
    static std::vector<std::string> toasts() { return KLNotifyViewManager::defaultManager()->shownMessages(); }

    std::shared_ptr<UINavigationController> showNavigation() {
        auto nav = kelotest::makePlainNavigation();
        nav->topViewController()->setTitle("首页");
        window->setRootViewController(nav);
        ui.settle();
        return nav;
    }
};

// A post as the feeds deliver it; `extra` replaces keys.
inline Json postItem(long long id, Json extra = Json::object()) {
    Json post = {{"post_cid", std::to_string(id)},
                 {"user_cid", "a-" + std::to_string(id)},
                 {"post_user_info", {{"name", "作者" + std::to_string(id)}, {"gender", "1"}, {"logourl", ""}, {"is_verified_driver", 0}}},
                 {"category", "周末出游"},
                 {"category_id", 1},
                 {"content", "周六去西站"},
                 {"images", Json::array()},
                 {"create_time", "20160727160000"},
                 {"likes_num", 0},
                 {"replies_num", 0},
                 {"dest_location", {{"latitude", "39.909574"}, {"longitude", "116.366521"}, {"short_address", "北京西站"},
                                    {"long_address", "北京市丰台区北京西站"}, {"city", {{"city_name", "北京"}}}}},
                 {"post_location", {{"latitude", "39.917261"}, {"longitude", "116.440307"}, {"short_address", "国贸大厦"}}},
                 {"distance_text", "1.2km"},
                 {"liked", 0}};
    // Values are replaced whole and not merged: an `extra` with dest_location loses the default
    // city unless it repeats it.
    for (const auto& [key, value] : extra.items()) post[key] = value;
    return post;
}

// The ids count up from `first`: postPage(3) holds 600001, 600002 and 600003. A count of 0 gives a
// successful answer with an empty list.
inline Json postPage(int count, long long first = 600001) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back(postItem(first + i));
    return Json{{"code", 0}, {"message", ""}, {"list", list}};
}

}  // namespace socialtest
