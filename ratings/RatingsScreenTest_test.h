#pragma once
// The fixture of the ratings screens' tests: a logged-in user (cid "1001", also the current
// user's record), the API host on a scripted peer, and a navigation in the window to push the
// screen under test on.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/api/KLHttpClient.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/UIDriverTest.h"
#include "ui/overlays/KLNotifyView.h"

namespace kelotest {

class RatingsScreenTest : public UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
        KLHttpClient::setHostRecord(peer.hostAndPort(), platform::Clock::wallTime() + 1e8);
        KLAuth::saveSession("1001", "tok-1001");
        auto me = alloc<UserInfoEntity>();
        me->cid = "1001";
        GlobalObj::setUserInfoEntity(me);
    }
    void TearDown() override {
        navigation.reset();
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }
    // Pushes the screen (without animation) on a fresh navigation in the window.
    void pushScreen(const UIViewControllerRef& screen) {
        navigation = alloc<UINavigationController>();
        auto root = alloc<UIViewController>();
        root->init();
        navigation->initWithRootViewController(root);
        window->setRootViewController(navigation);
        navigation->pushViewController(screen, false);
    }
    // Waits until the path was asked `count` times and the answers landed.
    void waitForRequests(const std::string& path, std::size_t count) {
        ASSERT_TRUE(runUntil([&] { return peer.requestsTo(path).size() >= count; })) << path;
        ASSERT_TRUE(runUntilLoadsLanded());
        ui.settle();
    }
    static std::vector<std::string> toasts() { return KLNotifyViewManager::defaultManager()->shownMessages(); }
    static std::string lastToast() {
        auto all = toasts();
        return all.empty() ? std::string() : all.back();
    }

    ScriptedPeer peer;
    std::shared_ptr<UINavigationController> navigation;
};

}  // namespace kelotest
