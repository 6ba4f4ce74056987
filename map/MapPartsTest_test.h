#pragma once
// The fixture of the map screens' and services' tests: the UI driver's fixture (virtual clock,
// key window, the application active), the API answered by the scripted transport (the host record set, so requests go
// straight out), the device's location permission granted unless a test says otherwise, and
// helpers for the city list and the navigation stack.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/util/ScreenOpening.h"
#include "map/KLPanoController.h"
#include "shell/routing/KLURLHandler.h"
#include "core/api/KLHttpClient.h"
#include "core/location/KLCityManagner.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "tests/support/MapTest.h"
#include "tests/support/UIDriverTest.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace maptest {

// The city file of the resources (the list the simulation server gives) as JSON text.
inline std::string resourceCityList() {
    std::ifstream in(kelotest::PlatformEnvironment::resourcePath("map/cities.json"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A small list: two provinces under B and G, a hot city, and a record without a name.
inline constexpr const char* kSmallCityList = R"([
  {"id": 1, "city_name": "北京", "city_ename": "beijing", "province_name": "北京", "province_ename": "beijing", "hot": 1, "baidu_city_id": 2037},
  {"id": 21, "city_name": "广州", "city_ename": "guangzhou", "province_name": "广东", "province_ename": "guangdong", "hot": 0, "baidu_city_id": 2777},
  {"id": 22, "city_name": "深圳", "city_ename": "shenzhen", "province_name": "广东", "province_ename": "guangdong", "hot": 1, "baidu_city_id": 2814},
  {"id": 23, "city_name": "", "city_ename": "", "province_name": "广东", "province_ename": "guangdong", "hot": 0, "baidu_city_id": 9}
])";

class MapPartsTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
        net().reset();
        net().install();
        KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
        kelotest::map::allowLocation();
        // In the foreground, as a launched app is.
        UIApplication::sharedApplication()->becomeActive();
        // The router's panorama route, as the app installs it.
        KLURLHandler::installScreens({{"pano", {".KLPano", [] { return ScreenOpening::controllerOf<KLPanoController>(); }}}});
    }
    void TearDown() override {
        net().reset();
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }

    static platform::ScriptedTransport& net() { return *platform::ScriptedTransport::shared(); }

    // The server's answer to the city list request: the list (JSON text) in a code-0 reply.
    static void answerCityList(const std::string& list, int times = -1) {
        auto& rule = net().on("POST", std::string("*") + kProvinceCityListPath + "*");
        rule.reply(200, R"({"code":0,"message":"ok","list":)" + list + "}").header("Content-Type", "text/html");
        if (times >= 0) rule.times(times);
    }
    // The transport answered afresh: the city list with `list` (JSON text), nothing else.
    static void resetCityAnswers(const std::string& list) {
        net().reset();
        net().install();
        KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
        answerCityList(list);
    }
    static void failCityList() { net().on("POST", std::string("*") + kProvinceCityListPath + "*").fail(-1009); }
    static std::size_t cityListRequests() {
        std::size_t n = 0;
        for (const auto& r : net().requestLog())
            if (r.url.find(kProvinceCityListPath) != std::string::npos) ++n;
        return n;
    }
    // The manager with a list from the server (answered once with `list`), settled.
    std::shared_ptr<KLCityManagner> loadCities(const std::string& list = resourceCityList()) {
        answerCityList(list);
        auto manager = KLCityManagner::sharedManager();
        EXPECT_TRUE(runUntil([&] { return manager->originCityList() != nullptr; }));
        runUntilIdle();
        return manager;
    }

    // A navigation stack in the window with a plain first page; screens are pushed onto it.
    std::shared_ptr<UINavigationController> showNavigation() {
        auto nav = alloc<KLBaseNavigationController>();
        auto root = alloc<KLBaseController>();
        root->init();
        root->setTitle("首页");
        nav->initWithRootViewController(root);
        window->setRootViewController(nav);
        ui.settle();
        return nav;
    }
    void push(const std::shared_ptr<UINavigationController>& nav, const UIViewControllerRef& page) {
        nav->pushViewController(page, true);
        ui.settle();
    }
};

}  // namespace maptest
