#pragma once
// The fixture of UI tests that drive the app like a user: the view-layer fixture (virtual
// clock, a key window the size of the screen) plus the headless driver the scripted runs use,
// with helpers that start the application and report what was missing as a test failure.
// Header-only: it is used by the test programs that link the host layer.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/host/UIDriver.h"
#include "platform/uikit/app/UIApplication.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/UIKitTest.h"

namespace kelotest {

class UIDriverTest : public UIKitTest {
protected:
    using ViewQuery = platform::ViewQuery;

    // After a wait of the test ran out, the driver neither waits nor moves the clock.
    UIDriverTest() {
        ui.setStopCheck([] { return waitedInVain(); });
    }

    // The visible texts, one per line (for failure messages).
    std::string screenTexts() const {
        std::string out;
        for (const auto& t : ui.visibleTexts()) out += "  " + t + "\n";
        return out.empty() ? "  (none)\n" : out;
    }

    // The query's view; a test failure naming the query and the screen's texts when none.
    UIViewRef expectView(const ViewQuery& query) const {
        auto view = ui.find(query);
        if (!view) ADD_FAILURE() << "no visible view matches " << query.description() << "; visible texts:\n" << screenTexts();
        return view;
    }
    UIViewRef expectView(const std::string& textLabelOrIdentifier) const {
        return expectView(ViewQuery::any(textLabelOrIdentifier));
    }
    bool shows(const std::string& text) const { return ui.find(ViewQuery::text(text)) != nullptr; }

    // Starts the application as UIApplicationMain does (the fixture ran the boot hooks): the
    // principal class and the delegate by their registered names, the launch options; then
    // everything settles. The app talks to the test's own peers only: server addresses the
    // test did not point anywhere (pointServersAt) lead to a free port that refuses
    // connections, never to the bundle's fixed ports, where another program may answer.
    UIApplicationRef launch(const std::string& principalClass = {}, const std::string& delegateClass = {},
                            const ValueDictionary& launchOptions = {}) {
        if (!refusingPort_) refusingPort_ = std::make_unique<ClosedPort>();
        pointServersAt(refusingPort_->url(""), false);
        auto app = platform::launchApplication(principalClass, delegateClass, launchOptions);
        ui.settle();
        return app;
    }

    // The same, started by choosing a home-screen shortcut (the item is in the launch options).
    UIApplicationRef launchWithShortcut(const UIApplicationShortcutItemRef& item, const std::string& principalClass = {},
                                        const std::string& delegateClass = {}) {
        ValueDictionary options;
        options.set(UIApplicationLaunchOptionsShortcutItemKey, item);
        return launch(principalClass, delegateClass, options);
    }

    // Actions that fail the test when they cannot be done.
    void tap(const std::string& textLabelOrIdentifier) { check(ui.tap(ViewQuery::any(textLabelOrIdentifier))); }
    void tap(const ViewQuery& query) { check(ui.tap(query)); }
    void type(const std::string& text) { check(ui.type(text)); }

    static void check(const NSErrorRef& error) {
        if (error) ADD_FAILURE() << error->localizedDescription();
    }

    // Points the simulator environment's API, web and dispatch addresses at `base`
    // ("http://127.0.0.1:PORT"), for this test; `replace` false leaves an address the test
    // already pointed.
    static void pointServersAt(const std::string& base, bool replace = true) {
        auto& overrides = platform::settings().infoOverrides;
        const std::string hostAndPort = base.substr(base.find("://") + 3);
        const std::pair<const char*, std::string> addresses[] = {
            {"KeloServers.simulator.ApiHost", base + "/"},
            {"KeloServers.simulator.WebHost", base},
            {"KeloServers.simulator.DispatchHost", hostAndPort},
        };
        for (const auto& [key, value] : addresses) {
            auto it = std::find_if(overrides.begin(), overrides.end(), [&](const auto& o) { return o.first == key; });
            if (it == overrides.end()) overrides.emplace_back(key, value);
            else if (replace) it->second = value;
        }
    }

    platform::UIDriver ui;

private:
    std::unique_ptr<ClosedPort> refusingPort_;
};

}  // namespace kelotest
