// The `sim` script steps' own side: where they reach the server, and what they say when they
// cannot (the steps against a running server are exercised by the end-to-end runs).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/values/NSDate.h"

#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/values/Json.h"
#include "platform/host/DriverHooks.h"
#include "platform/services/messageui/MFMessageComposeViewController.h"
#include "shell/SimulatorSteps.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/VirtualClockTest.h"

namespace {


// Runs steps through the same driver command table that a script uses, so argument checks, the
// request and the wording of errors are tested together. Tests in this fixture choose the server
// by setting infoOverrides themselves.
class SimulatorStepsTest : public kelotest::PlatformTest {
protected:
    // Gives the error text of a step, or an empty string when it succeeded. Callers search the
    // text for a non-empty phrase, so a step that unexpectedly succeeds fails their check too. A
    // pending result that carries an error also yields text here; tests that care about the
    // difference read `pending` themselves.
    static std::string failure(const std::string& step, const std::vector<std::string>& arguments) {
        auto result = platform::runDriverCommand("sim." + step, arguments);
        return result.error ? result.error->localizedDescription() : std::string();
    }
};

TEST_F(SimulatorStepsTest, TheyReachTheSimulatorEnvironmentsServer) {
    // With no override in place the built-in address applies.
    EXPECT_EQ(SimulatorSteps::controlBase(), "http://127.0.0.1:9010");
    // The configured host ends in a slash and controlBase() returns it without one, so that paths
    // such as "/__sim/carrier" can be appended directly.
    platform::settings().infoOverrides = {{"KeloServers.simulator.ApiHost", "http://127.0.0.1:1/"}};
    EXPECT_EQ(SimulatorSteps::controlBase(), "http://127.0.0.1:1");
    // Nothing listens there: a clear failure, not a wait.
    auto result = platform::runDriverCommand("sim.revoke", {"13800000000"});
    // ASSERT rather than EXPECT, because the error is dereferenced below. An error with `pending`
    // false is final, whereas `pending` true tells the script to ask again.
    ASSERT_TRUE(result.error);
    EXPECT_FALSE(result.pending);
    EXPECT_NE(result.error->localizedDescription().find("does not answer"), std::string::npos);

    // The assignment replaces the whole override map, so the ApiHost entry is gone as well as the
    // environment being changed.
    platform::settings().infoOverrides = {{"com.kelorusomi.Env", "online"}};
    EXPECT_FALSE(SimulatorSteps::controlBase());
    EXPECT_NE(failure("code", {"13800000000"}).find("\"simulator\" environment"), std::string::npos);
}

// The simulated carrier hands a message sent from the SMS composer to the server, one call per
// recipient; a cancelled or failed message goes nowhere.
TEST_F(SimulatorStepsTest, TheCarrierDeliversSentMessagesToTheServer) {
    kelotest::ScriptedPeer server;
    server.answer("/__sim/carrier", 200, R"({"code":0,"message":"ok","accepted":1})");
    // The port is known only once the peer exists, so the override is set after it is constructed.
    platform::settings().infoOverrides = {{"KeloServers.simulator.ApiHost", server.baseURL() + "/"}};
    SimulatorSteps::installCarrier();
    // Plays one whole composer session up to the given result. Two recipients with one body make
    // the later count of two mean one call per recipient, not two messages.
    auto compose = [](MessageComposeResult result) {
        auto composer = alloc<MFMessageComposeViewController>();
        composer->init();
        composer->setRecipients({"1069055512345", "10086"});
        composer->setBody("KLYZ4821");
        composer->finishWithResult(result);
    };
    compose(MessageComposeResultCancelled);
    compose(MessageComposeResultFailed);
    // Checked before the successful send, because the peer keeps all its requests and a stray one
    // could not be told apart afterwards.
    EXPECT_TRUE(server.requestsTo("/__sim/carrier").empty());
    compose(MessageComposeResultSent);
    const auto delivered = server.requestsTo("/__sim/carrier");
    // Stops the test here if the count is wrong, since both elements are indexed next.
    ASSERT_EQ(delivered.size(), 2u);
    // Bodies are compared as parsed JSON, so key order does not matter but an extra or missing
    // field fails.
    EXPECT_EQ(Json::parse(delivered[0].body), (Json{{"to", "1069055512345"}, {"text", "KLYZ4821"}}));
    EXPECT_EQ(Json::parse(delivered[1].body), (Json{{"to", "10086"}, {"text", "KLYZ4821"}}));
    // Outside the simulator environment nothing is carried.
    platform::settings().infoOverrides = {{"com.kelorusomi.Env", "online"}};
    compose(MessageComposeResultSent);
    // The total is cumulative: still 2 from the earlier send, where a delivery now would have made
    // it 4. The carrier stays installed, so the environment is looked at when a message is sent,
    // not just at installation.
    EXPECT_EQ(server.requestsTo("/__sim/carrier").size(), 2u);
}

TEST_F(SimulatorStepsTest, BadArgumentsAreRefusedBeforeAnyRequest) {
    // Nothing listens on this port. A step that sent its request before checking its arguments
    // would report that the server does not answer, and the expected phrase would be missing.
    platform::settings().infoOverrides = {{"KeloServers.simulator.ApiHost", "http://127.0.0.1:1/"}};
    // `message` is a fragment of the expected error, not the whole text. Cases such as "88x" show
    // that a number must fill the whole argument: leading digits are not enough.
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
        {"book", {"13800000001"}, "usage: sim book PHONE {...}"},
        {"book", {"13800000001", "[3]"}, "sim book: the fields must be a JSON object"},
        {"publish", {"13800000005", "not json"}, "sim publish: the fields must be a JSON object"},
        {"driver", {"13800000000"}, "usage: sim driver PHONE"},
        {"driver", {"13800000000", "verified"}, "sim driver expects KEY=VALUE, not verified"},
        {"driver", {"13800000000", "verified=yes"}, "verified expects a number, not yes"},
        {"driver", {"13800000000", "colour=3"}, "usage: sim driver PHONE"},
        {"route", {}, "usage: sim route PHONE"},
        {"route", {"13800000000", "=3"}, "sim route expects KEY=VALUE, not =3"},
    };
    for (const auto& c : cases) EXPECT_NE(failure(c.step, c.arguments).find(c.message), std::string::npos) << c.step;
}

// No server is scripted here: the step's answers come from the session and user state held by the
// app. The order of the calls matters, as each part builds on the state left by the one before.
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
    // A saved session alone is not enough. The step keeps waiting and its error names what is
    // still absent, so a script that times out can show the reason.
    EXPECT_TRUE(in.pending);
    ASSERT_TRUE(in.error);
    EXPECT_NE(in.error->localizedDescription().find("has not loaded the user"), std::string::npos);
    // The cid matches the one passed to saveSession, which makes this the record of that session;
    // the step then reports it as "in 1001".
    KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"cid", "1001"}, {"name", "乘客"}});
    in = platform::runDriverCommand("sim.session", {"in"});
    EXPECT_FALSE(in.error);
    EXPECT_EQ(in.output, "in 1001");
    // The same step that finished at the top of the test now waits, because a user is logged in.
    EXPECT_TRUE(platform::runDriverCommand("sim.session", {"out"}).pending);
}

// Against a scripted control interface: what the driver and route steps send and how they read
// the answers, and the app's clock coming along with the server's.
class SimulatorStepsPeerTest : public kelotest::VirtualClockTest {
protected:
    // The base set-up runs first and the override goes on top of it. The peer is already
    // constructed by then, being a member, so its address can be asked for.
    void SetUp() override {
        kelotest::VirtualClockTest::SetUp();
        platform::settings().infoOverrides = {{"KeloServers.simulator.ApiHost", peer.url("/")}};
    }
    // GoogleTest builds a new fixture for each test, so scripted answers and recorded requests do
    // not carry over from one to the next.
    kelotest::ScriptedPeer peer;
};

TEST_F(SimulatorStepsPeerTest, DriverAndRouteSteps) {
    // The script's short keys differ from the field names sent: verified becomes allVerified,
    // account becomes account_status and booking becomes driver_booking_ride_enabled.
    auto driver = platform::runDriverCommand("sim.driver", {"13800000003", "verified=3", "account=2", "complaint=none", "booking=Y"});
    ASSERT_FALSE(driver.error) << driver.error->localizedDescription();
    auto sent = Json::parse(peer.requestsTo("/__sim/driver").back().body);
    // Whole-object equality also pins the types: 3 and 2 go out as numbers, "none" as null and Y
    // as a string.
    EXPECT_EQ(sent, (Json{{"phone", "13800000003"}, {"allVerified", 3}, {"account_status", 2}, {"complaint", nullptr},
                          {"driver_booking_ride_enabled", "Y"}}));

    // An empty list is a wait, not a failure: the route may still be published.
    peer.answer("/__sim/routes", 200, R"({"code":0,"routes":[]})");
    EXPECT_TRUE(platform::runDriverCommand("sim.route", {"13800000002"}).pending);
    peer.answer("/__sim/routes", 200, R"({"code":0,"routes":[{"id":4,"fields":{"route_type":"7"}},)"
                                      R"({"id":9,"fields":{"route_type":"3","end_address":"医院","cancelled":"0"}}]})");
    // Conditions are tested against route 9 alone. Route 4 does have route_type 7, yet asking for
    // 7 waits and reports the "3" of route 9. A field the route lacks, such as voice_url, reads as
    // an empty string.
    struct Case {
        std::vector<std::string> arguments;
        const char* output;  // done with this output, else waits with `error`
        const char* error;
    } cases[] = {
        {{"13800000002"}, "9", nullptr},
        {{"13800000002", "route_type=3", "end_address=医院"}, "9", nullptr},
        {{"13800000002", "route_type=7"}, nullptr, "has route_type=\"3\", not \"7\""},
        {{"13800000002", "voice_url=x"}, nullptr, "has voice_url=\"\", not \"x\""},
    };
    for (const auto& c : cases) {
        auto result = platform::runDriverCommand("sim.route", c.arguments);
        if (c.output) {
            EXPECT_FALSE(result.error);
            EXPECT_EQ(result.output, c.output);
        } else {
            EXPECT_TRUE(result.pending);
            ASSERT_TRUE(result.error);
            EXPECT_NE(result.error->localizedDescription().find(c.error), std::string::npos) << result.error->localizedDescription();
        }
    }
    EXPECT_NE(peer.requestsTo("/__sim/routes").back().target.find("phone=13800000002"), std::string::npos);
}

// "sim seen": the server's answers to a path, by code, user and how many.
TEST_F(SimulatorStepsPeerTest, SeenWaitsForTheServersAnswersByCodeUserAndCount) {
    // Four answers in order: p1 with 0, d2 with 0, p1 with 215, p1 with 0. Code 0 therefore counts
    // 2 for p1 and 3 for everyone.
    peer.answer("/__sim/requests", 200,
                R"({"code":0,"requests":[{"cid":"p1","code":0},{"cid":"d2","code":0},{"cid":"p1","code":215},{"cid":"p1","code":0}]})");
    // Arguments are path, code, user and count, and those after the path may be left out. An empty
    // user means anyone, which is how a count can be given without a user. When nothing matches,
    // the error lists the codes that user did get: 0, 215, 0 for p1, leaving out the one for d2.
    struct Case {
        std::vector<std::string> arguments;
        const char* output;  // done with this output, else waits with `error`
        const char* error;
    } cases[] = {
        {{"/Chat/sendChatMsg"}, "0", nullptr},
        {{"/Chat/sendChatMsg", "215"}, "215", nullptr},
        {{"/Chat/sendChatMsg", "0", "p1"}, "0", nullptr},
        {{"/Chat/sendChatMsg", "0", "p1", "2"}, "0", nullptr},
        {{"/Chat/sendChatMsg", "0", "p1", "3"}, nullptr, "answered only 2 of 3"},
        {{"/Chat/sendChatMsg", "0", "", "3"}, "0", nullptr},
        {{"/Chat/sendChatMsg", "0", "", "4"}, nullptr, "answered only 3 of 4"},
        {{"/Chat/sendChatMsg", "216", "p1"}, nullptr, "not answered /Chat/sendChatMsg with 216 for p1 (otherwise with 0, 215, 0)"},
        {{"/Chat/sendChatMsg", "0", "x9"}, nullptr, "not answered"},
    };
    for (const auto& c : cases) {
        auto result = platform::runDriverCommand("sim.seen", c.arguments);
        // Holds whichever text the step produced, so that a failing case shows it in the trace.
        const std::string said = result.error ? result.error->localizedDescription() : result.output;
        SCOPED_TRACE(said);
        if (c.output) {
            EXPECT_FALSE(result.error);
            EXPECT_EQ(result.output, c.output);
        } else {
            EXPECT_TRUE(result.pending);
            EXPECT_NE(said.find(c.error), std::string::npos);
        }
    }
    // A count must be a whole number of at least 1. These end with a final error, since asking
    // again could not make the argument valid. The empty string is refused here although it is
    // accepted for the user.
    for (const char* bad : {"0", "-1", "two", ""}) {
        auto result = platform::runDriverCommand("sim.seen", {"/Chat/sendChatMsg", "0", "p1", bad});
        EXPECT_TRUE(result.error && !result.pending) << bad;
    }
    EXPECT_NE(peer.requestsTo("/__sim/requests").back().target.find("path="), std::string::npos);
}

// "sim mark" and "sim marked": one script sets a name, the other waits until it is set.
TEST_F(SimulatorStepsPeerTest, MarkedWaitsUntilTheOtherScriptSetsTheMark) {
    // The reply's "marked" value decides: 0 keeps the step waiting, 1 finishes it.
    peer.answer("/__sim/mark", 200, R"({"code":0,"marked":0})");
    auto waiting = platform::runDriverCommand("sim.marked", {"left chat"});
    EXPECT_TRUE(waiting.pending);
    // The waiting side puts the name in the query, so its space is percent-encoded; the setting
    // side below sends it unescaped in a JSON body to the same path.
    EXPECT_NE(peer.requestsTo("/__sim/mark").back().target.find("name=left%20chat"), std::string::npos);
    peer.answer("/__sim/mark", 200, R"({"code":0,"marked":1})");
    EXPECT_FALSE(platform::runDriverCommand("sim.marked", {"left chat"}).error);
    ASSERT_FALSE(platform::runDriverCommand("sim.mark", {"left chat"}).error);
    EXPECT_NE(peer.requestsTo("/__sim/mark").back().body.find("\"left chat\""), std::string::npos);
    for (const char* step : {"sim.mark", "sim.marked"}) {
        auto result = platform::runDriverCommand(step, {});
        EXPECT_TRUE(result.error && !result.pending) << step;
    }
}

TEST_F(SimulatorStepsPeerTest, TheAppsClockMovesWithTheServers) {
    const double before = NSDate::date().timeIntervalSince1970();
    bool fired = false;
    // Due 60 seconds ahead, inside the 90-second advance that follows, so moving the clock has to
    // run it. The delay is given in nanoseconds.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 60 * 1000000000LL), dispatch_get_main_queue(), [&] { fired = true; });
    ASSERT_FALSE(platform::runDriverCommand("sim.clock", {"90"}).error);
    // Exact to the second because this fixture's clock is virtual and moves only when told to.
    EXPECT_DOUBLE_EQ(NSDate::date().timeIntervalSince1970(), before + 90);
    EXPECT_TRUE(fired) << "what came due on the way ran";
    EXPECT_EQ(Json::parse(peer.requestsTo("/__sim/clock").back().body), (Json{{"advance", 90.0}}));
    // A server that refuses keeps both clocks where they are.
    peer.answer("/__sim/clock", 200, R"({"code":215,"message":"give \"offset\" or \"advance\" in seconds"})");
    // The refusal arrives with HTTP status 200 and shows only in "code". The app's clock must
    // therefore wait for the reply before it moves, or the two would drift apart.
    EXPECT_TRUE(platform::runDriverCommand("sim.clock", {"30"}).error);
    EXPECT_DOUBLE_EQ(NSDate::date().timeIntervalSince1970(), before + 90);
    // "follow": the app catches up with a clock another app moved, and never goes back.
    peer.answer("/__sim/status", 200, (Json{{"code", 0}, {"now", before + 7390}}).dump());
    // The app stands at before + 90, so it moves 7300 seconds to reach the server's time.
    ASSERT_FALSE(platform::runDriverCommand("sim.clock", {"follow"}).error);
    EXPECT_DOUBLE_EQ(NSDate::date().timeIntervalSince1970(), before + 7390);
    peer.answer("/__sim/status", 200, (Json{{"code", 0}, {"now", before + 100}}).dump());
    // The server is now behind, at before + 100. That is no error, but the app stays at before +
    // 7390.
    ASSERT_FALSE(platform::runDriverCommand("sim.clock", {"follow"}).error);
    EXPECT_DOUBLE_EQ(NSDate::date().timeIntervalSince1970(), before + 7390);
    peer.answer("/__sim/status", 200, R"({"code":0})");
    // Without "now" in the reply there is no time to follow, so the step fails even though the
    // code is 0.
    EXPECT_TRUE(platform::runDriverCommand("sim.clock", {"follow"}).error);
    // "lead": a server behind this app's clock catches up with it; one ahead is left alone, and
    // the app's clock moves in neither case.
    peer.answer("/__sim/clock", 200, R"({"code":0,"message":"ok"})");
    // Taken as a baseline because earlier steps already called this path. The accepting answer
    // just above replaces the refusal scripted before, which would make "lead" fail.
    const auto clockCalls = peer.requestsTo("/__sim/clock").size();
    peer.answer("/__sim/status", 200, (Json{{"code", 0}, {"now", before + 7390 - 75}}).dump());
    ASSERT_FALSE(platform::runDriverCommand("sim.clock", {"lead"}).error);
    ASSERT_EQ(peer.requestsTo("/__sim/clock").size(), clockCalls + 1);
    // The server is at before + 7315 and the app at before + 7390, so it is told to advance by the
    // difference of 75.
    EXPECT_DOUBLE_EQ(Json::parse(peer.requestsTo("/__sim/clock").back().body).value("advance", 0.0), 75.0);
    EXPECT_DOUBLE_EQ(NSDate::date().timeIntervalSince1970(), before + 7390);
    peer.answer("/__sim/status", 200, (Json{{"code", 0}, {"now", before + 8000}}).dump());
    ASSERT_FALSE(platform::runDriverCommand("sim.clock", {"lead"}).error);
    // The server is 610 seconds ahead, so no further clock request is sent and the count stays at
    // one above the baseline.
    EXPECT_EQ(peer.requestsTo("/__sim/clock").size(), clockCalls + 1);
    EXPECT_DOUBLE_EQ(NSDate::date().timeIntervalSince1970(), before + 7390);
}

}  // namespace
