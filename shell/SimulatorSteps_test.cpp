// The `sim` script steps' own side: where they reach the server, and what they say when they
// cannot (the steps against a running server are exercised by the end-to-end runs).

#include <gtest/gtest.h>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/host/DriverHooks.h"
#include "shell/SimulatorSteps.h"
#include "shell/push/KLNotificationManager.h"
#include "shell/session/KLAuth.h"
#include "shell/session/KLUser.h"
#include "tests/support/PlatformTest.h"

namespace {

class SimulatorStepsTest : public kelotest::PlatformTest {
protected:
    static std::string failure(const std::string& step, const std::vector<std::string>& arguments) {
        auto result = platform::runDriverCommand("sim." + step, arguments);
        return result.error ? result.error->localizedDescription() : std::string();
    }
};

TEST_F(SimulatorStepsTest, TheyReachTheSimulatorEnvironmentsServer) {
    EXPECT_EQ(SimulatorSteps::controlBase(), "http://127.0.0.1:9010");
    platform::settings().infoOverrides = {{"KeloServers.simulator.ApiHost", "http://127.0.0.1:1/"}};
    EXPECT_EQ(SimulatorSteps::controlBase(), "http://127.0.0.1:1");
    // Nothing listens there: a clear failure, not a wait.
    auto result = platform::runDriverCommand("sim.revoke", {"13800000000"});
    ASSERT_TRUE(result.error);
    EXPECT_FALSE(result.pending);
    EXPECT_NE(result.error->localizedDescription().find("does not answer"), std::string::npos);

    platform::settings().infoOverrides = {{"com.kelorusomi.Env", "online"}};
    EXPECT_FALSE(SimulatorSteps::controlBase());
    EXPECT_NE(failure("code", {"13800000000"}).find("\"simulator\" environment"), std::string::npos);
}

TEST_F(SimulatorStepsTest, BadArgumentsAreRefusedBeforeAnyRequest) {
    platform::settings().infoOverrides = {{"KeloServers.simulator.ApiHost", "http://127.0.0.1:1/"}};
    struct Case {
        const char* step;
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {"code", {}, "usage: sim code PHONE"},
        {"push", {"13800000000"}, "usage: sim push"},
        {"push", {"13800000000", "[1]"}, "must be a JSON object"},
        {"clock", {"soon"}, "sim clock expects seconds"},
        {"session", {"maybe"}, "usage: sim session"},
        {"user", {"13800000000"}, "usage: sim user"},
        {"pushcount", {}, "usage: sim pushcount N"},
        {"pushcount", {"many"}, "sim pushcount expects a count, not many"},
        {"grab", {"13800000002"}, "usage: sim grab PHONE RIDE"},
        {"grab", {"13800000002", "88x"}, "sim grab expects a ride id, not 88x"},
        {"grab", {"13800000002", ""}, "sim grab expects a ride id, not "},
        {"position", {"13800000001"}, "usage: sim position PHONE LANDMARK"},
    };
    for (const auto& c : cases) EXPECT_NE(failure(c.step, c.arguments).find(c.message), std::string::npos) << c.step;
}

TEST_F(SimulatorStepsTest, SessionStateIsTheAppsOwn) {
    auto out = platform::runDriverCommand("sim.session", {"out"});
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.output, "out");
    // Waiting for a login that has not happened is "not yet", for the script to ask again.
    auto in = platform::runDriverCommand("sim.session", {"in"});
    EXPECT_TRUE(in.pending);

    // Logged in once the session is there and the user's record of that session is loaded.
    KLAuth::saveSession("1001", "0a1b2c3d");
    in = platform::runDriverCommand("sim.session", {"in"});
    EXPECT_TRUE(in.pending);
    ASSERT_TRUE(in.error);
    EXPECT_NE(in.error->localizedDescription().find("has not loaded the user"), std::string::npos);
    KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"cid", "1001"}, {"name", "乘客"}});
    in = platform::runDriverCommand("sim.session", {"in"});
    EXPECT_FALSE(in.error);
    EXPECT_EQ(in.output, "in 1001");
    EXPECT_TRUE(platform::runDriverCommand("sim.session", {"out"}).pending);
}

TEST_F(SimulatorStepsTest, ReceivedCountsTheCustomMessagesThePushRouterWasHanded) {
    auto router = KLNotificationManager::defaultManager();
    router->handleRemote(ValueDictionary{{"content", "给乘客"}});
    router->handleRemote(ValueDictionary{{"content", "给乘客"}, {"extras", ValueDictionary{{"pushInfoType", 121}}}});
    router->handleRemote(ValueDictionary{{"content", "给司机"}});
    // A tapped notification is no custom message.
    router->opneRemote(ValueDictionary{{"content", "打开"}});
    struct Case {
        std::vector<std::string> arguments;
        const char* output;  // done with this output
        bool pending;
        const char* error;   // else fails (or waits) with this text
    } cases[] = {
        {{"给乘客", "2"}, "2", false, nullptr},
        {{"给司机"}, "1", false, nullptr},
        {{"给他人", "0"}, "0", false, nullptr},
        {{"打开", "0"}, "0", false, nullptr},
        {{"给乘客"}, nullptr, false, "\"给乘客\" reached the app 2 time(s), expected 1"},
        {{"给司机", "0"}, nullptr, false, "reached the app 1 time(s), expected 0"},
        {{"给他人"}, nullptr, true, "reached the app 0 time(s) so far, expected 1"},
        {{"给乘客", "-1"}, nullptr, false, "sim received expects a count, not -1"},
        {{"给乘客", "2x"}, nullptr, false, "sim received expects a count, not 2x"},
        {{}, nullptr, false, "usage: sim received TEXT [COUNT]"},
    };
    for (const auto& c : cases) {
        const std::string name = c.arguments.empty() ? "(none)" : c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : "");
        auto result = platform::runDriverCommand("sim.received", c.arguments);
        EXPECT_EQ(result.pending, c.pending) << name;
        if (c.output) {
            EXPECT_FALSE(result.error) << name;
            EXPECT_EQ(result.output, c.output) << name;
        } else {
            ASSERT_TRUE(result.error) << name;
            EXPECT_NE(result.error->localizedDescription().find(c.error), std::string::npos)
                << name << ": " << result.error->localizedDescription();
        }
    }
}

}  // namespace
