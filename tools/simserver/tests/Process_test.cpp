// The world survives a restart; the executable's options, errors and outbox.

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

// Checks what outlives a restart or a reset, where the clock starts, and how the server executable
// answers its command line. Some servers run inside the test process and are reached through their
// ports; the executable runs through a shell, and its exit code and combined output are kept for
// comparison. Where one run must find what another stored, both use the same data folder, and the
// first is stopped before the second opens it.
struct Run {
    // Stays -1 if the command could not be started and is set to -1 if it did not exit normally,
    // so neither can pass for a real exit code, which lies between 0 and 255.
    int exitCode = -1;
    std::string output;
};

// Runs the server executable to its end (each case here ends by itself), stdout and stderr together.
Run runServer(const std::string& arguments) {
    Run run;
    // The shell splits the arguments at spaces, so "--port 70000" arrives as two words. Error
    // messages are expected in the output, hence the redirection of stderr into the pipe.
    const std::string command = std::string(KELO_SIMSERVER_BINARY) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    // The output has been read to its end by now; waiting earlier could hang on a child blocked by
    // a full pipe. pclose returns a wait status, from which the macros take the exit code.
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class RestartTest : public SimFixture {};

TEST_F(RestartTest, SessionsProfileAndAvatarSurviveARestart) {
    OperatorClient c = signUp("13912340000");
    ASSERT_EQ(c.post("/User/updateUserInfo", {{"nick_name", "重启前"}, {"gender", "1"}})["code"], 0);
    // Four bytes that open a JPEG, then plain text. The explicit length 4 fixes how many bytes are
    // taken from the literal.
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "avatar";
    auto avatar = c.upload("/User/infoModify", {}, {"data", jpeg, false});
    ASSERT_EQ(avatar["code"], 0);
    const std::string url = avatar["userinfo"]["logourl"];
    // Only the path is kept, because the host part contains the port, which may differ after the
    // restart.
    const std::string path = url.substr(url.find("/files/"));

    // The data is kept and the scenario is not loaded again, so whatever is found from here on
    // must have been stored by the first server.
    startServer(/*fresh=*/false, true, /*scenario=*/false);
    OperatorClient again(apiPort(), ClientKeys::fromResources());
    // The old token is reused without a new login, so the next call succeeds only if the session
    // itself was stored.
    again.token = c.token;
    auto info = again.post("/User/userInfoGet", {});
    ASSERT_EQ(info["code"], 0) << info.dump();
    EXPECT_EQ(info["userinfo"]["name"], "重启前");
    // Addresses of uploads follow the server to its new port.
    EXPECT_EQ(info["userinfo"]["logourl"], "http://127.0.0.1:" + std::to_string(apiPort()) + path);
    EXPECT_EQ(getText(apiPort(), path), jpeg);
    // The scenario's users were kept too.
    logIn("13800000001", "abc123");
}

// Marks: one script sets a name the other waits for; a reset of the world clears them.
TEST_F(RestartTest, AMarkIsKeptUntilTheWorldIsReset) {
    // A reply without the field gives -1, so an error cannot pass for "not marked" (0) or "marked"
    // (1).
    auto marked = [&](const std::string& name) { return getJson(apiPort(), "/__sim/mark?name=" + name).value("marked", -1); };
    EXPECT_EQ(marked("left"), 0);
    // The default is chosen to make a missing code fail: 0 where a refusal is expected, -1 further
    // down where success is.
    EXPECT_NE(getJson(apiPort(), "/__sim/mark").value("code", 0), 0) << "no name";
    EXPECT_NE(postJson(apiPort(), "/__sim/mark", nlohmann::json::object()).value("code", 0), 0) << "no name";
    ASSERT_EQ(postJson(apiPort(), "/__sim/mark", {{"name", "left"}}).value("code", -1), 0);
    EXPECT_EQ(marked("left"), 1);
    EXPECT_EQ(marked("right"), 0);
    ASSERT_EQ(postJson(apiPort(), "/__sim/reset", nlohmann::json::object()).value("code", -1), 0);
    EXPECT_EQ(marked("left"), 0);
}

// Exit codes are told apart: 0 for help, 2 for a command line that is not accepted, 1 for a server
// that could not start.
TEST(ExecutableTest, HelpBadOptionsAndABusyPort) {
    auto help = runServer("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--scenario FILE"), std::string::npos);
    // Only a fragment of each message is compared. The numbers lie just outside what is accepted:
    // 0 and 10000001 for a range of 1 to 10000000, and 70000 is above the highest port, 65535.
    struct Case {
        const char* arguments;
        const char* message;
    } bad[] = {{"--bogus", "unknown option --bogus"},
               {"--port", "--port expects a port number"},
               {"--port 70000", "--port expects a port number"},
               {"--port 9100 --web-port 9100", "must differ"},
               {"--fresh=yes", "takes no value"},
               {"--clock-start soon", "--clock-start expects seconds since 1970"},
               {"--clock-start -1", "--clock-start expects seconds since 1970"},
               {"--password-rounds 0", "--password-rounds expects a count from 1 to 10000000"},
               {"--password-rounds 10000001", "--password-rounds expects a count from 1 to 10000000"},
               {"--password-rounds some", "--password-rounds expects a count from 1 to 10000000"}};
    for (const auto& b : bad) {
        auto run = runServer(b.arguments);
        EXPECT_EQ(run.exitCode, 2) << b.arguments;
        EXPECT_NE(run.output.find(b.message), std::string::npos) << b.arguments << ": " << run.output;
    }

    const std::string folder = makeTempFolder("simserver-exe-");
    simserver::ServerOptions options;
    // Port 0 lets the system pick a free port; apiPort() tells which one once the server has
    // started.
    options.apiPort = 0;
    options.webPort = 0;
    options.dataFolder = folder + "/first";
    options.log = [](const std::string&) {};
    simserver::SimServer first(options);
    // start() gives a value that tests true on failure, so false means the server is running.
    ASSERT_FALSE(first.start());
    // The second server gets its own data folder and a free web port, which leaves the API port as
    // the only thing in dispute.
    auto second = runServer("--port " + std::to_string(first.apiPort()) + " --web-port 0 --data-dir " + folder + "/second");
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.output.find("is in use"), std::string::npos) << second.output;

    auto missing = runServer("--scenario " + folder + "/none.json --port 0 --web-port 0 --data-dir " + folder + "/third");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("cannot be read"), std::string::npos) << missing.output;
    first.stop();
    std::filesystem::remove_all(folder);
}

// Two runs that start from one moment see the same times; a held clock stands at its start
// however long the run takes, and only the control interface moves it.
TEST(ExecutableTest, TheClockStartsWhereTheCommandLineSays) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "running");
        const std::string folder = makeTempFolder("simserver-clock-");
        simserver::ServerOptions options;
        options.apiPort = 0;
        options.webPort = 0;
        options.dataFolder = folder;
        options.fresh = true;
        // The clock is read and moved through /__sim/ addresses; the other tests that fill in
        // these options themselves do not call them.
        options.control = true;
        options.clockStart = 1800000000;
        options.clockHeld = held;
        options.log = [](const std::string&) {};
        simserver::SimServer server(options);
        ASSERT_FALSE(server.start());
        auto now = [&] { return getJson(server.apiPort(), "/__sim/status")["now"].get<double>(); };
        const double first = now();
        EXPECT_GE(first, 1800000000);
        // The 60 seconds leave room for a slow start when the clock is running.
        EXPECT_LT(first, 1800000000 + 60) << "the real time runs on from the start";
        if (held) {
            EXPECT_NEAR(first, 1800000000, 1e-3);
            // Both reads come before the advance, so they show that the clock stands still; the
            // advance must then move it by exactly 90, to 1800000090.
            EXPECT_NEAR(now(), 1800000000, 1e-3) << "asked again, the same moment";
            ASSERT_EQ(postJson(server.apiPort(), "/__sim/clock", {{"advance", 90}})["code"], 0);
            EXPECT_NEAR(now(), 1800000090, 1e-3);
        }
        server.stop();
        std::filesystem::remove_all(folder);
    }
}

TEST(ExecutableTest, OutboxShowsTheCodesSent) {
    const std::string folder = makeTempFolder("simserver-outbox-");
    {
        simserver::ServerOptions options;
        options.apiPort = 0;
        options.webPort = 0;
        options.dataFolder = folder;
        options.log = [](const std::string&) {};
        simserver::SimServer server(options);
        ASSERT_FALSE(server.start());
        OperatorClient c(server.apiPort(), ClientKeys::fromResources());
        ASSERT_EQ(c.post("/User/sendCode", {{"mpno", c.encrypt("13812345678")}, {"type", "4"}})["code"], 0);
        // The executable below opens the same folder, so this server has to be finished with it
        // first.
        server.stop();
    }
    auto outbox = runServer("--outbox --data-dir " + folder);
    EXPECT_EQ(outbox.exitCode, 0);
    // The number was sent encrypted and is expected here in plain digits.
    EXPECT_NE(outbox.output.find("13812345678"), std::string::npos) << outbox.output;
    EXPECT_NE(outbox.output.find("验证码"), std::string::npos);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace simtest

// A restart on kept data keeps the world: a scenario's balances and coupons are not given twice.
TEST(ExecutableTest, AScenarioSeedsANewWorldOnly) {
    const std::string folder = simtest::makeTempFolder("simserver-seed-");
    // Starts a server on the shared folder, counts the coupons and users it holds and stops it
    // again, so that the next call can open the same data. The scenario is named on each call;
    // whether it is applied depends on the state of the folder and on fresh.
    auto seeded = [&](bool fresh) {
        simserver::ServerOptions options;
        options.apiPort = 0;
        options.webPort = 0;
        options.dataFolder = folder;
        options.fresh = fresh;
        options.scenarios = {simtest::defaultScenarioPath()};
        options.log = [](const std::string&) {};
        simserver::SimServer server(options);
        // Not an ASSERT, because that returns without a value and this lambda has to return its
        // counts.
        EXPECT_FALSE(server.start());
        // Gives -1 if the query fails or yields no row. The table name is built into the text, as
        // SQL does not allow a bound parameter there.
        auto count = [&](const char* table) {
            auto rows = server.world().database().query(std::string("SELECT COUNT(*) AS n FROM ") + table);
            return rows && !rows->empty() ? std::get<std::int64_t>(rows->front().values.at(0)) : -1;
        };
        std::pair<std::int64_t, std::int64_t> counts{count("coupons"), count("users")};
        server.stop();
        return counts;
    };
    const auto first = seeded(false);
    // Without these two checks, the comparisons below would also hold if every count were 0 or -1.
    EXPECT_GT(first.first, 0);
    EXPECT_GT(first.second, 0);
    // If the scenario were applied again, its coupons would be added to those already there and
    // the first number would grow.
    EXPECT_EQ(seeded(false), first) << "a restart on the same data";
    EXPECT_EQ(seeded(true), first) << "--fresh starts a new world, seeded once";
    std::filesystem::remove_all(folder);
}
