#pragma once
// The fixture of the account screens' tests: the UI driver over a key window whose root is a
// navigation controller, a scripted peer as the API host, and helpers to open a scene of the
// "Account" storyboard, read the requests the screens sent and the toasts they showed.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/api/KLHttpClient.h"
#include "core/api/NSDictionary+URLEncoding.h"
#include "core/api/NSString+Encoding.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "shell/session/KLAccountFlow.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace kelotest {

class AccountTest : public UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
        KLHttpClient::setHostRecord(peer.hostAndPort(), platform::Clock::wallTime() + 1e8);
        KLAccountFlow::registerStoryboard();
        nav = alloc<KLBaseNavigationController>();
        home = alloc<KLBaseController>();
        home->init();
        home->setTitle("首页");
        nav->initWithRootViewController(home);
        window->setRootViewController(nav);
        ui.settle();
    }
    void TearDown() override {
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }

    // A scene of the "Account" storyboard pushed on the root navigation controller.
    template <class T>
    std::shared_ptr<T> push(const std::string& identifier) {
        auto board = UIStoryboard::storyboardWithName("Account", nullptr);
        auto screen = std::dynamic_pointer_cast<T>(board->instantiateViewControllerWithIdentifier(identifier));
        EXPECT_TRUE(screen) << identifier;
        if (!screen) return nullptr;
        nav->pushViewController(screen, false);
        ui.settle();
        return screen;
    }

    // The form of every request to a path ("/User/sendCode"), oldest first.
    std::vector<ValueDictionary> sent(const std::string& path) const {
        std::vector<ValueDictionary> forms;
        for (const auto& request : peer.requestsTo("/V3" + path)) forms.push_back(NSDictionary_URLEncoding::decodeString(request.body));
        return forms;
    }
    static std::string plain(const Value& encrypted) {
        return NSString_Encoding::DESDecryptWithKey(encrypted.stringValue().value_or(""), "Tq9wLm2Zc0A=").value_or("<none>");
    }
    // Waits until the path has been asked `count` times.
    bool waitForRequests(const std::string& path, std::size_t count) {
        return runUntil([&] { return peer.requestsTo("/V3" + path).size() >= count; });
    }
    // Taps, then lets the reply of the request the tap sent arrive.
    void tapAndWait(const std::string& query, const std::string& path) {
        const std::size_t before = peer.requestsTo("/V3" + path).size();
        press(query);
        EXPECT_TRUE(waitForRequests(path, before + 1)) << path;
        settleReplies();
    }
    // Runs the loop until the replies in flight have arrived and their work is done.
    void settleReplies() {
        EXPECT_TRUE(kelotest::runUntilLoadsLanded());
        ui.settle();
    }
    void answer(const std::string& path, const std::string& body) { peer.answer("/V3" + path, 200, body); }
    static std::vector<std::string> toasts() { return KLNotifyViewManager::defaultManager()->shownMessages(); }
    static std::string lastToast() {
        auto all = toasts();
        return all.empty() ? std::string() : all.back();
    }
    // A toast's layer takes touches while it shows: the user waits for it to go.
    static void waitForToast() { KLNotifyViewManager::defaultManager()->hideNotify(); }
    void press(const std::string& query) {
        waitForToast();
        tap(query);
    }
    void typeInto(const std::string& identifier, const std::string& text) {
        waitForToast();
        tap(ViewQuery::identifier(identifier));
        type(text);
    }

    // A screenshot into the test output folder; true when written.
    bool shot(const std::string& file) const {
        auto error = ui.screenshot(testOutputPath("shell", file));
        if (error) ADD_FAILURE() << error->localizedDescription();
        return !error;
    }

    ScriptedPeer peer;
    std::shared_ptr<KLBaseNavigationController> nav;
    std::shared_ptr<KLBaseController> home;
};

}  // namespace kelotest
