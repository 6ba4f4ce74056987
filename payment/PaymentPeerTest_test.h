#pragma once
// The fixture of the payment screens' tests against a scripted operator on 127.0.0.1: the UI
// driver's fixture, the API host pointed at the peer and user 1001 logged in; a subclass
// answers its paths on `peer` and lets go of its screens before the base TearDown. Header-only.

#include <memory>

#include "core/api/KLHttpClient.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/UIDriverTest.h"

namespace paymenttest {

class PaymentPeerTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
        KLHttpClient::setHostRecord(peer.hostAndPort(), platform::Clock::wallTime() + 1e8);
        KLAuth::saveSession("1001", "tok-1001");
    }
    void TearDown() override {
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }
    // A navigation stack over a plain root, made the window's root: screens are pushed on it.
    std::shared_ptr<UINavigationController> freshNavigation() {
        auto navigation = alloc<UINavigationController>();
        auto root = alloc<UIViewController>();
        root->init();
        navigation->initWithRootViewController(root);
        window->setRootViewController(navigation);
        return navigation;
    }

    kelotest::ScriptedPeer peer;
};

}  // namespace paymenttest
