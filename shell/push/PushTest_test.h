#pragma once
// The fixture of the push tests: the app's navigation controller with its first screen in the
// key window, a scripted peer as the API host, a logged-in user, and payloads from JSON text.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/api/KLHttpClient.h"
#include "core/api/NSDictionary+URLEncoding.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/extras/StatusBarBanner.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/UIDriverTest.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace pushtest {

inline ValueDictionary payload(const std::string& json) {
    auto parsed = platform::parseJson(json);
    EXPECT_TRUE(parsed) << json;
    Value value = Value::fromJson(parsed.value_or(Json()));
    return value.dictionary() ? *value.dictionary() : ValueDictionary();
}

class PushTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
        KLHttpClient::setHostRecord(peer.hostAndPort(), platform::Clock::wallTime() + 1e8);
        root = alloc<KLBaseController>();
        root->init();
        root->setTitle("首页");
        nav = alloc<KLBaseNavigationController>();
        nav->initWithRootViewController(root);
        window->setRootViewController(nav);
        ui.settle();
        KLAuth::saveSession("1001", "token-1");
        UsageAnalytics::primary()->clearReports();
    }
    void TearDown() override {
        // Lets the requests under way end before the peer goes.
        EXPECT_TRUE(kelotest::runUntilLoadsLanded());
        platform::resetURLLoading();
        nav.reset();
        root.reset();
        UIDriverTest::TearDown();
    }
    // The form body of a recorded request.
    static ValueDictionary form(const kelotest::RecordedRequest& request) {
        return NSDictionary_URLEncoding::decodeString(request.body);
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
    // Taps a banner once its slide has ended.
    void tapBanner(const std::shared_ptr<StatusBarBanner>& banner) {
        ASSERT_TRUE(banner && banner->isShowing());
        advance(StatusBarBanner::kSlideDuration);
        commit();
        fingers.tap(CGPointMake(100, 10));
        ui.settle();
    }

    kelotest::ScriptedPeer peer;
    std::shared_ptr<KLBaseController> root;
    std::shared_ptr<KLBaseNavigationController> nav;
};

}  // namespace pushtest
