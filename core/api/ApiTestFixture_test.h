#pragma once
// The fixture of the API road's tests: a scripted peer on 127.0.0.1 that the dispatch record
// names as the API host, the clock fixed at 2016-07-27 16:41:05 (Asia/Shanghai), and helpers
// to read what the app sent.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <source_location>
#include <vector>

#include "core/api/KLHttpClient.h"
#include "core/api/KLReplyPresenter.h"
#include "core/api/NSDictionary+URLEncoding.h"
#include "core/api/NSString+Encoding.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "platform/foundation/values/JsonValue.h"
#include "tests/support/NetworkTest.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ScriptedPeer.h"

namespace kelotest {

class ApiTest : public NetworkTest {
protected:
    static constexpr double kFixedNow = 1469608865.0;

    void SetUp() override {
        NetworkTest::SetUp();
        platform::VirtualClock::setWallTime(kFixedNow);
        KLHttpClient::setHostRecord(peer.hostAndPort(), kFixedNow + 30 * 86400.0);  // outlives every test
        // What the reply road shows, recorded in place of the screens.
        KLReplyPresenter::install({.showMessage = [this](const std::string& message) { toasts_.push_back(message); },
                                   .popToRoot =
                                       [this](bool animated) {
                                           pops.push_back(animated);
                                           if (onPop) onPop(animated);
                                       }});
    }

    // A bundle whose Info.plist is the app's with the test's changes.
    void useBundle(const std::function<void(ValueDictionary& info)>& edit) {
        Value info = propertyListWithContentsOfFile(PlatformEnvironment::resourcePath("Info.plist"));
        ASSERT_TRUE(info.dictionary());
        edit(*info.dictionary());
        auto data = NSPropertyListSerialization::dataWithPropertyList(info, NSPropertyListXMLFormat_v1_0);
        ASSERT_TRUE(data);
        // A folder of its own each time: the main bundle is made again when its folder changes.
        std::string folder = bundle_.file("bundle" + std::to_string(++bundles_));
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(data->writeToFile(folder + "/Info.plist", true));
        platform::settings().resourcesRoot = folder;
    }
    // Sets one server address of one environment in the test bundle's servers table.
    static void setServer(ValueDictionary& info, const std::string& env, const char* which, const std::string& value) {
        ValueDictionary servers = *info["KeloServers"].dictionary();
        ValueDictionary entry = servers[env].dictionary() ? *servers[env].dictionary() : ValueDictionary{};
        entry.set(which, value);
        servers.set(env, entry);
        info.set("KeloServers", servers);
    }

    static bool waitFor(const std::function<bool()>& done, std::source_location where = std::source_location::current()) {
        return runUntil(done, kelotest::kWaitSeconds, where);
    }

    // The form body of a recorded request.
    static ValueDictionary form(const RecordedRequest& request) {
        return NSDictionary_URLEncoding::decodeString(request.body);
    }
    // The client information a recorded request carried.
    static Json clientInfo(const RecordedRequest& request) {
        auto header = request.header("klcinfo");
        EXPECT_TRUE(header);
        auto plain = NSString_Encoding::DESDecryptWithKey(header.value_or(""), "Tq9wLm2Zc0A=");
        auto json = platform::parseJson(plain.value_or(""));
        return json.value_or(Json());
    }

    ScriptedPeer peer;
    std::vector<bool> pops;
    std::function<void(bool animated)> onPop;  // after the pop was recorded
    std::vector<std::string> toasts() const { return toasts_; }

private:
    std::vector<std::string> toasts_;

protected:

private:
    TempDir bundle_;
    int bundles_ = 0;
};

}  // namespace kelotest
