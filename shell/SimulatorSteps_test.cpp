// The `sim` script steps' own side: where they reach the server, and what they say when they
// cannot (the steps against a running server are exercised by the end-to-end runs).

#include <gtest/gtest.h>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/host/DriverHooks.h"
#include "shell/SimulatorSteps.h"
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
}

}  // namespace
