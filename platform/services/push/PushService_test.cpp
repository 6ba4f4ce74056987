/*
 * Drives the push service through its test side, with a recording app delegate and a local HTTP
 * server that plays the feed. Much of the service's work runs on later run loop turns, so the
 * tests run the loop until idle, or until a condition holds, before they check. Delegate callbacks
 * land as text in one shared list, and recorders made beforehand count the posted notifications.
 * Feed tests choose each answer by poll number and share state with the server's threads, hence
 * the atomics and mutexes. They set the service address last, because that starts the polling.
 */
#include "platform/services/push/PushService.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/services/system/ServiceJournal.h"
#include "platform/uikit/app/UIApplication.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/UIKitTest.h"

namespace {

// The list is static because the app is launched with the delegate's name, so a test holds no
// delegate object to ask. It outlives a test and has to be cleared by hand.
std::vector<std::string>& pushTestEvents() {
    static std::vector<std::string> events;
    return events;
}

// A key that is absent or holds something other than text gives "?", so a wrong payload shows up
// as a failed comparison instead of a null dereference.
std::string pushTestText(const ValueDictionary& payload, const char* key) {
    const Value* value = payload.find(key);
    return value && value->string() ? *value->string() : std::string("?");
}

// Writes each callback down as a short line, so one list comparison checks both what arrived and
// in which order.
class PushTestDelegate : public UIResponder, public UIApplicationDelegate {
public:
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UIWindow> window() const override { return window_; }
    void setWindow(const std::shared_ptr<UIWindow>& w) override { window_ = w; }
    // Passing the token on is the app's part in logging in: without this call the service would
    // register but get no token from the launch. A 32-byte token is written as "token 32".
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const UIApplicationRef&, const NSData& token) override {
        pushTestEvents().push_back("token " + std::to_string(token.length()));
        PushService::registerDeviceToken(token);
    }
    void applicationWillEnterForeground(const UIApplicationRef&) override { pushTestEvents().push_back("foreground"); }
    void applicationDidBecomeActive(const UIApplicationRef&) override { pushTestEvents().push_back("active"); }
    // The state is read during the callback, because a tap delivers the payload while the app is
    // still coming forward. Whatever is not active, background included, is written as "inactive".
    void applicationDidReceiveRemoteNotification(const UIApplicationRef& app, const ValueDictionary& payload) override {
        const char* state = app->applicationState() == UIApplicationStateActive ? "active" : "inactive";
        pushTestEvents().push_back(std::string("remote ") + state + " " + pushTestText(payload, "e"));
    }
};

// launch() names the delegate only as text, so this name and the string there have to stay the
// same.
KELO_CLASS(PushTestDelegate) {}

class PushServiceTest : public kelotest::UIKitTest {
protected:
    // The event list is shared by the whole test program, so lines left by an earlier test are
    // dropped here.
    void SetUp() override {
        UIKitTest::SetUp();
        pushTestEvents().clear();
    }
    // Lets the launch settle and then drops the events it caused, such as becoming active, so that
    // a test's expected list starts with its own steps.
    UIApplicationRef launch() {
        auto app = platform::launchApplication("", "PushTestDelegate");
        runUntilIdle();
        pushTestEvents().clear();
        return app;
    }
    // Set up and registered as the app does it on a device.
    void setUpService() {
        // 7 is badge 1 + sound 2 + alert 4. The types are registered before the set-up, and the
        // journal check in the first test relies on that order.
        PushService::registerForRemoteNotificationTypes(7, {});
        PushService::setupWithOption({}, "0123456789abcdef01234567", std::nullopt, true);
    }
};

TEST_F(PushServiceTest, RegistrationThenTokenThenLoginInThatOrder) {
    launch();
    // Both recorders exist before the set-up, so they can show that each notification was posted
    // exactly once.
    kelotest::NotificationRecorder registered(kPushNetworkDidRegisterNotification);
    kelotest::NotificationRecorder loggedIn(kPushNetworkDidLoginNotification);
    // The token has to be in place before setUpService(), since the system hands it out at the
    // next registration.
    PushHub::setDeviceToken(NSData(std::vector<std::uint8_t>(32, 0xab)));
    setUpService();
    // No run loop turn has passed since the set-up, so an id here would mean that registration ran
    // inside the call itself.
    EXPECT_EQ(PushService::registrationID(), "");  // not before the service answers
    EXPECT_FALSE(PushService::isLoggedIn());
    runUntilIdle();

    EXPECT_EQ(registered.count(), 1u);
    EXPECT_EQ(loggedIn.count(), 1u);
    EXPECT_EQ(PushService::registrationID().size(), 19u);
    EXPECT_TRUE(PushService::isLoggedIn());
    EXPECT_EQ(PushHub::registeredTypes(), 7u);
    EXPECT_EQ(pushTestEvents(), (std::vector<std::string>{"token 32"}));
    // The token is handed over before the service has registered, so the login has to wait for the
    // later of the two: "push.login" comes after "push.registered", not right after the token.
    const std::vector<std::string> calls = platform::ServiceJournal::shared()->names();
    const std::vector<std::string> expected = {"push.registerTypes", "push.setup", "push.registerDeviceToken", "push.registered",
                                               "push.login"};
    EXPECT_EQ(calls, expected);
    for (const auto& call : platform::ServiceJournal::shared()->calls()) {
        // Looks for the first 16 characters of the key, not all 24, so a shortened key in the
        // journal would be caught too.
        EXPECT_EQ(call.detail.find("0123456789abcdef"), std::string::npos) << "the app key is never journalled";
    }

    // The same token again logs in no second time; a new one does.
    PushService::registerDeviceToken(NSData(std::vector<std::uint8_t>(32, 0xab)));
    // A wrong second login could come on a later turn, so the unchanged count means something only
    // after the loop has run dry.
    runUntilIdle();
    EXPECT_EQ(loggedIn.count(), 1u);
    PushService::registerDeviceToken(NSData(std::vector<std::uint8_t>(32, 0xcd)));
    // Checked without running the loop: the service is already registered, so a new token logs in
    // within the call.
    EXPECT_EQ(loggedIn.count(), 2u);
}

TEST_F(PushServiceTest, TheRegistrationIdIsTheInstallsOwn) {
    // One whole launch up to registration. It is run again after each singleton reset, which
    // stands for a new process.
    auto idOfThisRun = [this] {
        launch();
        setUpService();
        runUntilIdle();
        return PushService::registrationID();
    };
    const std::string first = idOfThisRun();
    EXPECT_EQ(first.size(), 19u);
    // A relaunch of the same install keeps it.
    platform::resetAllSingletons();
    // The reset drops the state held in singletons, so an equal id shows that it does not depend
    // on one process's memory.
    EXPECT_EQ(idOfThisRun(), first);
    // Another install on the same machine has its own: the server's feed is keyed by it.
    platform::settings().deviceAreaRoot += "-other";
    // The new root is set before the reset, so the next launch starts out on the other install's
    // area. The app key is the same in both runs, so it cannot be what makes the ids differ.
    platform::resetAllSingletons();
    const std::string other = idOfThisRun();
    EXPECT_EQ(other.size(), 19u);
    EXPECT_NE(other, first);
}

TEST_F(PushServiceTest, OnTheSimulatorNothingRegisters) {
    // Set before the launch so that launch and set-up both run under it.
    platform::settings().isSimulator = true;
    launch();
    kelotest::NotificationRecorder registered(kPushNetworkDidRegisterNotification);
    setUpService();
    // The set-up answers on later turns even on a device, so a count of 0 proves something only
    // after these turns have run.
    runUntilIdle();
    EXPECT_EQ(registered.count(), 0u);
    EXPECT_FALSE(PushHub::isSetUp());
    EXPECT_EQ(PushService::registrationID(), "");
    EXPECT_TRUE(pushTestEvents().empty());
    EXPECT_FALSE(PushHub::deliverCustomMessage({{"content", Value("x")}}));
}

// Neither a launch nor a set-up is made here: tag requests are answered without a login.
TEST_F(PushServiceTest, TagResultsComeOnMainInTheScriptedOrder) {
    // Two codes for three requests: the first gets 6002, the second the scripted 0, and the third
    // finds the script used up and gets the default 0.
    PushHub::scriptTagResults({6002, 0});
    std::vector<std::string> results;
    auto record = [&](int code, const std::optional<PushService::TagSet>& tags, const std::optional<std::string>& alias) {
        // The quotes keep an empty alias apart from none: code 6002 with one tag and alias ""
        // gives "6002 tags 1 alias ''", while a request without an alias ends after the tags.
        results.push_back(std::to_string(code) + (tags ? " tags " + std::to_string(tags->size()) : "") +
                          (alias ? " alias '" + *alias + "'" : ""));
    };
    PushService::setTagsAlias(PushService::TagSet{"kelo"}, std::string(""), record);
    PushService::setTagsAlias(PushService::TagSet{"kelo"}, std::nullopt, record);
    PushService::setTagsAlias(std::nullopt, std::string("A1"), record);
    EXPECT_TRUE(results.empty()) << "callbacks come on a later turn";
    runUntilIdle();
    EXPECT_EQ(results, (std::vector<std::string>{"6002 tags 1 alias ''", "0 tags 1", "0 alias 'A1'"}));
    ASSERT_EQ(PushHub::tagCalls().size(), 3u);
    EXPECT_EQ(PushHub::tagCalls()[0].answer, 6002);
}

TEST_F(PushServiceTest, PayloadsGoByApplicationState) {
    auto app = launch();
    setUpService();
    runUntilIdle();
    // Logs in directly, so the custom message at the end does not depend on a token having been
    // handed over.
    PushHub::login();
    ASSERT_EQ(app->applicationState(), UIApplicationStateActive);
    // Drops what the set-up brought, such as a token callback, so that only payload deliveries are
    // compared.
    pushTestEvents().clear();

    // Active: straight to the delegate, nothing shown.
    PushHub::deliverRemoteNotification({{"e", Value("8812;102")}});
    EXPECT_EQ(pushTestEvents(), (std::vector<std::string>{"remote active 8812;102"}));
    EXPECT_TRUE(PushHub::shownNotifications().empty());

    // In the background: shown until tapped, then the app comes forward and gets it inactive.
    pushTestEvents().clear();
    app->resignActive();
    app->enterBackground();
    PushHub::deliverRemoteNotification({{"e", Value("8812;1")}});
    PushHub::deliverRemoteNotification({{"e", Value("8813;2")}});
    // Also shows that going to the background leaves no line of its own, so the list after the tap
    // holds only what the tap caused.
    EXPECT_TRUE(pushTestEvents().empty());
    EXPECT_EQ(PushHub::shownNotifications().size(), 2u);
    // Names the older of the two, so the match has to go by payload and not simply take the
    // newest.
    ASSERT_TRUE(PushHub::tapNotification({{{"e", Value("8812;1")}}}));
    // The payload falls between coming to the foreground and becoming active. An app tells a
    // tapped notification from one that arrived while it was in use by exactly this state.
    EXPECT_EQ(pushTestEvents(), (std::vector<std::string>{"foreground", "remote inactive 8812;1", "active"}));
    EXPECT_EQ(PushHub::shownNotifications().size(), 1u);
    ASSERT_TRUE(PushHub::tapNotification());  // the one still shown
    EXPECT_FALSE(PushHub::tapNotification());

    // Custom messages while logged in, as the received-message notification.
    kelotest::NotificationRecorder messages(kPushNetworkDidReceiveMessageNotification);
    EXPECT_TRUE(PushHub::deliverCustomMessage({{"content", Value("你好")}}));
    ASSERT_EQ(messages.count(), 1u);
    EXPECT_EQ(pushTestText(messages.last()->userInfo(), "content"), "你好");
}

// The table runs before the set-up on purpose: "push.login" has to fail because there is no
// service yet, and "push.tap" because nothing has been shown.
TEST_F(PushServiceTest, DriverHooksCheckTheirArguments) {
    launch();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool ok;
    };
    // The bad arguments differ in kind: text that is not JSON, JSON that is not a record, a hex
    // string of odd length, and one of even length with letters that are not hex digits.
    const Case cases[] = {
        {"push.receive", {"not json"}, false},
        {"push.receive", {"[1,2]"}, false},
        {"push.token", {"abc"}, false},
        {"push.token", {"zz00"}, false},
        {"push.token", {"a1b2c3d4"}, true},
        {"push.tap", {}, false},  // nothing shown
        {"push.login", {}, false},  // not set up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = platform::runDriverCommand(c.name, c.args);
        // A command can fail, be pending or be done. Only the last counts as ok, so a pending
        // answer does not pass for success.
        EXPECT_EQ(result.error == nullptr && !result.pending, c.ok);
    }
    // Before the service logs in a custom message is not delivered yet.
    EXPECT_TRUE(platform::runDriverCommand("push.receive", {R"({"content":"x"})"}).pending);
    setUpService();
    runUntilIdle();
    EXPECT_EQ(platform::runDriverCommand("push.login", {}).output, PushService::registrationID());
    // Made after the login, so it counts only the message sent by the next command and not the
    // pending one before.
    kelotest::NotificationRecorder messages(kPushNetworkDidReceiveMessageNotification);
    EXPECT_TRUE(platform::runDriverCommand("push.receive", {R"({"content":"x","extras":{"pushInfoType":102}})"}).error == nullptr);
    EXPECT_EQ(messages.count(), 1u);
}

TEST_F(PushServiceTest, TheFeedDeliversItsMessagesInOrderOnce) {
    // Raised on the server's threads, so it is atomic. It numbers the polls from 1, and the number
    // picks the answer.
    std::atomic<int> polls{0};
    kelotest::HttpPeer peer;
    peer.route("GET", "/push/poll", [&](const httplib::Request& req, httplib::Response& res) {
        const int n = ++polls;
        if (n == 1) {
            EXPECT_EQ(req.get_param_value("after"), "0");
            res.set_content(R"({"code":0,"last":2,"messages":[
                {"seq":1,"kind":"message","payload":{"content":"first"}},
                {"seq":2,"kind":"notification","payload":{"e":"8812;102"}}]})",
                            "application/json");
        } else if (n == 2) {
            // The first answer reached sequence 2, so the second poll has to ask from there.
            EXPECT_EQ(req.get_param_value("after"), "2");
            // An answer that repeats an old message and brings a new one.
            res.set_content(R"({"code":0,"last":3,"messages":[
                {"seq":2,"kind":"notification","payload":{"e":"8812;102"}},
                {"seq":3,"kind":"message","payload":{"content":"second"}}]})",
                            "application/json");
        } else {
            // A failed poll brings no message and makes the service wait, which ends the flow of
            // messages once the two answers are used.
            res.status = 503;
        }
    });
    peer.start();
    launch();
    setUpService();
    runUntilIdle();
    // In place before the address is set, so the very first answer is counted.
    kelotest::NotificationRecorder messages(kPushNetworkDidReceiveMessageNotification);
    PushHub::login();
    pushTestEvents().clear();
    // The service appends "push/poll" to the address as it stands, so the trailing slash is needed
    // for the route to match.
    PushService::setServiceAddress(peer.url("/"));
    ASSERT_TRUE(runUntil([&] { return PushHub::lastPolledSequence() >= 3; }));
    // Sequences 1 and 3 are the custom messages. Sequence 2 came in both answers but is not above
    // the 2 already reached, so the delegate below sees it once.
    ASSERT_EQ(messages.count(), 2u);
    EXPECT_EQ(pushTestText(messages.notifications()[0]->userInfo(), "content"), "first");
    EXPECT_EQ(pushTestText(messages.notifications()[1]->userInfo(), "content"), "second");
    EXPECT_EQ(pushTestEvents(), (std::vector<std::string>{"remote active 8812;102"}));
    EXPECT_EQ(peer.requests().front().target.find("device_token=" + PushService::registrationID()) != std::string::npos, true);
    // The peer lives only as long as this test, so polling ends before it goes.
    PushService::setServiceAddress("");  // stops polling
}

TEST_F(PushServiceTest, AHostileFeedAnswerSkipsItsBadMessagesAndKeepsPolling) {
    std::atomic<int> polls{0};
    kelotest::HttpPeer peer;
    // Nested deeper than any reader should follow.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    peer.route("GET", "/push/poll", [&](const httplib::Request&, httplib::Response& res) {
        const int n = ++polls;
        // Four entries are each wrong in one field and "last" is text, yet the entry with sequence
        // 4 still has to be delivered. The list itself is readable, so this answer is not reported
        // as a problem.
        if (n == 1) {
            res.set_content(R"({"code":0,"messages":[
                {"seq":"1","kind":"message","payload":{"content":"seq as text"}},
                {"seq":1.5,"kind":"message","payload":{"content":"seq as fraction"}},
                {"seq":2,"kind":7,"payload":{"content":"kind as number"}},
                {"seq":3,"kind":"message","payload":["not","a","record"]},
                {"seq":4,"kind":"message","payload":{"content":"good"}}],"last":"x"})",
                            "application/json");
        } else if (n == 2) {
            // The depth spoils the answer as a whole, so sequence 5 is not delivered and this is
            // the one problem expected below.
            res.set_content(R"({"code":0,"messages":[{"seq":5,"kind":"message","payload":)" + deep + "}]}",
                            "application/json");
        } else if (n == 3) {
            // Carries no "last", so the sequence has to reach 6 from the message itself.
            res.set_content(R"({"code":0,"messages":[{"seq":6,"kind":"message","payload":{"content":"after"}}]})",
                            "application/json");
        } else {
            res.status = 503;
        }
    });
    peer.start();
    launch();
    setUpService();
    runUntilIdle();
    kelotest::NotificationRecorder messages(kPushNetworkDidReceiveMessageNotification);
    PushHub::login();
    kelotest::ExpectProblem skipped("the feed's answer is not a message list", 1);
    PushService::setServiceAddress(peer.url("/"));
    // The unreadable second answer puts the next poll a second off.
    ASSERT_TRUE(runUntil([&] { return polls >= 2 && !PushHub::feedPollInFlight(); }));
    // Moves the virtual clock, not real time. The wait above has made sure the second answer was
    // dealt with, so its timer is already set.
    advance(1);
    ASSERT_TRUE(runUntil([&] { return PushHub::lastPolledSequence() >= 6; }));
    ASSERT_EQ(messages.count(), 2u);
    EXPECT_EQ(pushTestText(messages.notifications()[0]->userInfo(), "content"), "good");
    EXPECT_EQ(pushTestText(messages.notifications()[1]->userInfo(), "content"), "after");
    PushService::setServiceAddress("");
}

// The feed's last sequence is kept per registration id across launches: a launch goes on from
// what an earlier one kept (a record it cannot read is set aside, and it starts from 0), and
// each answer that moves the sequence is written down at once, other ids' entries kept.
struct KeptRecordCase {
    const char* name;
    std::string record;  // the file an earlier launch left; "{ID}" stands for the registration id
    // The "after" that the first poll of the launch has to carry.
    const char* firstAfter;
    // Whether the file has to be found renamed with ".corrupt" afterwards.
    bool setAside;
};
// GoogleTest finds this overload by argument type and prints the case's name on a failure instead
// of the raw bytes of the struct.
void PrintTo(const KeptRecordCase& c, std::ostream* out) { *out << c.name; }

class PushFeedRecordTest : public PushServiceTest, public ::testing::WithParamInterface<KeptRecordCase> {};

TEST_P(PushFeedRecordTest, TheFeedGoesOnFromWhatAnEarlierLaunchKept) {
    const KeptRecordCase& c = GetParam();
    std::atomic<int> polls{0};
    // Guards the list, which the server's threads fill while the test may read it.
    std::mutex mutex;
    std::vector<std::string> afters;
    kelotest::HttpPeer peer;
    peer.route("GET", "/push/poll", [&](const httplib::Request& req, httplib::Response& res) {
        const int n = ++polls;
        {
            std::lock_guard lock(mutex);
            afters.push_back(req.get_param_value("after"));
        }
        // 9 lies above every start in the table, so the message is new in each case and the kept
        // sequence has to move.
        if (n == 1) {
            res.set_content(R"({"code":0,"last":9,"messages":[{"seq":9,"kind":"message","payload":{"content":"new"}}]})",
                            "application/json");
        } else {
            res.status = 503;
        }
    });
    peer.start();
    launch();
    setUpService();
    runUntilIdle();
    const std::string id = PushService::registrationID();
    ASSERT_FALSE(id.empty());
    std::string record = c.record;
    // The id is known only after registration, so it is filled in here. With {"{ID}":7} the file
    // then holds 7 under this install's own id.
    for (auto at = record.find("{ID}"); at != std::string::npos; at = record.find("{ID}")) record.replace(at, 4, id);
    const std::string path = platform::libraryDirectory() + "/PushFeed.json";
    // An empty record stands for a first launch with no file at all, which is not the same as an
    // empty file.
    if (!record.empty()) {
        ASSERT_TRUE(platform::writeFile(path, record.data(), record.size(), true));
    }

    kelotest::NotificationRecorder messages(kPushNetworkDidReceiveMessageNotification);
    PushHub::login();
    PushService::setServiceAddress(peer.url("/"));
    // Waits for the second poll to be answered as well: its "after" shows that the first answer
    // moved the sequence.
    ASSERT_TRUE(runUntil([&] { return polls >= 2 && !PushHub::feedPollInFlight(); }));
    PushService::setServiceAddress("");
    {
        std::lock_guard lock(mutex);
        ASSERT_GE(afters.size(), 2u);
        EXPECT_EQ(afters[0], c.firstAfter);
        EXPECT_EQ(afters[1], "9");
    }
    EXPECT_EQ(messages.count(), 1u);
    EXPECT_EQ(std::filesystem::exists(path + ".corrupt"), c.setAside);
    // A file that cannot be read becomes empty text, which does not parse, so the assertion below
    // stops the test before the value is used.
    const std::optional<Json> kept = platform::parseJson(platform::readFile(path).value_or(NSData()).string());
    ASSERT_TRUE(kept && kept->is_object());
    EXPECT_EQ(kept->value(id, Json()), 9);
    // Rewriting the file must not lose another id's entry. This applies to the two records that
    // hold "other":3.
    if (c.record.find("other") != std::string::npos) {
        EXPECT_EQ(kept->value("other", Json()), 3);
    }
}

// A bad value under the id (negative or text) only makes the feed start from 0, while a file that
// is not a JSON object is set aside as well. The case names become part of the test names, so they
// have to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Records, PushFeedRecordTest,
    ::testing::Values(KeptRecordCase{"none", "", "0", false},
                      KeptRecordCase{"kept", R"({"other":3,"{ID}":7})", "7", false},
                      KeptRecordCase{"anotherIdOnly", R"({"other":3})", "0", false},
                      KeptRecordCase{"negative", R"({"{ID}":-4})", "0", false},
                      KeptRecordCase{"text", R"({"{ID}":"7"})", "0", false},
                      KeptRecordCase{"garbage", "\x01not json", "0", true},
                      KeptRecordCase{"array", "[7]", "0", true}),
    [](const ::testing::TestParamInfo<KeptRecordCase>& info) { return std::string(info.param.name); });

// A feed that answers a "last" below what the device has seen, with nothing new, started over
// (a reset server): the next poll goes at once from its number, and what comes after arrives.
TEST_F(PushServiceTest, AFeedThatStartedOverIsFollowedFromItsNumber) {
    std::atomic<int> polls{0};
    std::mutex mutex;
    std::vector<std::string> afters;
    kelotest::HttpPeer peer;
    peer.route("GET", "/push/poll", [&](const httplib::Request& req, httplib::Response& res) {
        const int n = ++polls;
        {
            std::lock_guard lock(mutex);
            afters.push_back(req.get_param_value("after"));
        }
        if (n == 1) {
            res.set_content(R"({"code":0,"last":5,"messages":[{"seq":5,"kind":"message","payload":{"content":"old"}}]})",
                            "application/json");
        } else if (n == 2) {
            // The poll asked from 5 and gets 1 with no messages, which marks a restarted feed. The
            // next poll has to ask from 1; going on from 5 would pass over the new sequence 2.
            res.set_content(R"({"code":0,"last":1,"messages":[]})", "application/json");
        } else if (n == 3) {
            res.set_content(R"({"code":0,"last":2,"messages":[{"seq":2,"kind":"message","payload":{"content":"new"}}]})",
                            "application/json");
        } else {
            res.status = 503;
        }
    });
    peer.start();
    launch();
    setUpService();
    runUntilIdle();
    kelotest::NotificationRecorder messages(kPushNetworkDidReceiveMessageNotification);
    PushHub::login();
    PushService::setServiceAddress(peer.url("/"));
    // No clock moves: each poll follows the last at once.
    ASSERT_TRUE(runUntil([&] { return polls >= 4 && !PushHub::feedPollInFlight(); }));
    PushService::setServiceAddress("");
    {
        std::lock_guard lock(mutex);
        // 0 is the fresh start, 5 follows the old message, 1 is taken over from the restarted feed
        // and 2 follows its first message.
        EXPECT_EQ(afters, (std::vector<std::string>{"0", "5", "1", "2"}));
    }
    ASSERT_EQ(messages.count(), 2u);
    EXPECT_EQ(pushTestText(messages.notifications()[1]->userInfo(), "content"), "new");
    // The sequence may therefore go down: it ends at 2 although 5 was reached before.
    EXPECT_EQ(PushHub::lastPolledSequence(), 2);
}

// What follows each answer of the feed, on the virtual clock: an unreadable answer or a failed
// poll waits 1 s, doubling up to 60 s, until a good answer; a good answer that brings a
// message is followed at once; a good one that brings nothing waits out the 25 s hold,
// counted from when the poll was sent.
TEST_F(PushServiceTest, TheFeedBacksOffAfterBadAnswersAndWaitsOutEmptyOnes) {
    enum Answer { Unreadable, Fails, Message, Empty };
    struct Step {
        Answer answer;
        // Counted from the answer, so for an empty answer it is what remains of the 25 s after the
        // hold.
        double next;      // seconds from the answer to the next poll
        double held = 0;  // how long the feed holds the poll (virtual seconds)
    };
    // Eight bad answers in a row wait 1, 2, 4, 8, 16, 32, then 60 instead of 64, and 60 again. The
    // message ends the streak, so the next bad answer waits 1 s, and an empty answer ends it just
    // as well. A poll held for 20 s leaves 25 - 20 = 5 s to wait, and one held for 25 s leaves
    // none.
    const Step steps[] = {
        {Unreadable, 1},  {Unreadable, 2}, {Fails, 4},       {Unreadable, 8},  {Unreadable, 16},
        {Unreadable, 32}, {Fails, 60},     {Unreadable, 60}, {Message, 0},     {Unreadable, 1},
        {Fails, 2},       {Empty, 25},     {Unreadable, 1},  {Empty, 5, 20},   {Empty, 0, 25},
        {Message, 0},     {Empty, 25},
    };
    // Only unreadable answers are reported with this problem text; the failed polls are left out
    // of the count. The table gives 8.
    const int unreadable = static_cast<int>(
        std::count_if(std::begin(steps), std::end(steps), [](const Step& step) { return step.answer == Unreadable; }));

    // The feed answers each poll only when the test lets it, so that no two answers meet.
    std::atomic<int> polls{0};
    std::mutex mutex;
    std::condition_variable gate;
    int answerable = 0;
    bool ending = false;
    kelotest::HttpPeer peer;
    // Held polls are let go when the test ends, however it ends.
    struct LetGo {
        std::mutex& mutex;
        std::condition_variable& gate;
        bool& ending;
        // Declared after the peer and so destroyed before it: a handler still waiting at the gate
        // is let go before the server is torn down, even when an assertion leaves the test early.
        ~LetGo() {
            std::lock_guard lock(mutex);
            ending = true;
            gate.notify_all();
        }
    } letGo{mutex, gate, ending};
    auto askedAfter = [](const httplib::Request& req) { return req.get_param_value("after"); };
    peer.route("GET", "/push/poll", [&](const httplib::Request& req, httplib::Response& res) {
        const int n = ++polls;
        {
            std::unique_lock lock(mutex);
            // The condition compares with the poll's own number, so a gate opened before the
            // handler gets here is not missed, and a spurious wake-up does not let an answer out
            // early.
            gate.wait(lock, [&] { return answerable >= n || ending; });
        }
        // The last step's wait ends in one more poll, which has no entry in the table; the bound
        // keeps the index inside it.
        const Answer answer = n <= static_cast<int>(std::size(steps)) ? steps[n - 1].answer : Fails;
        const std::string seq = std::to_string(n);
        switch (answer) {
            // Valid JSON with a good code but no "messages" list, which is what makes it
            // unreadable as a feed answer.
            case Unreadable: res.set_content(R"({"code":0,"message":"ok"})", "application/json"); break;
            case Fails: res.status = 503; break;
            // The poll number serves as the sequence. It grows with each poll, so the message is
            // above whatever was reached before and counts as new.
            case Message:
                res.set_content(R"({"code":0,"messages":[{"seq":)" + seq +
                                    R"(,"kind":"message","payload":{"content":"m"}}],"last":)" + seq + "}",
                                "application/json");
                break;
            // Gives back the number asked for, because a lower "last" would look like a restarted
            // feed and be followed at once instead of after the hold.
            case Empty:
                // Nothing after what the poll asked for.
                res.set_content(R"({"code":0,"messages":[],"last":)" + askedAfter(req) + "}", "application/json");
                break;
        }
    });
    peer.start();
    launch();
    setUpService();
    runUntilIdle();
    PushHub::login();
    kelotest::ExpectProblem skipped("the feed's answer is not a message list", unreadable);
    PushService::setServiceAddress(peer.url("/"));

    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        const std::size_t sent = i + 1;
        SCOPED_TRACE("answer " + std::to_string(sent));
        ASSERT_EQ(PushHub::feedPollsSent(), sent);
        // A poll counts as sent before the server has it. Waiting for its arrival keeps the
        // virtual clock still until the feed really holds the poll.
        ASSERT_TRUE(runUntil([&] { return polls >= static_cast<int>(sent); }));
        advance(step.held);
        {
            std::lock_guard lock(mutex);
            answerable = static_cast<int>(sent);
            gate.notify_all();
        }
        // The answer has been dealt with once the next poll has gone out or none is in flight.
        // Both are needed, since a follow-up sent at once leaves a poll in flight again.
        ASSERT_TRUE(runUntil([&] { return PushHub::feedPollsSent() > sent || !PushHub::feedPollInFlight(); }));
        if (step.next == 0) {
            EXPECT_EQ(PushHub::feedPollsSent(), sent + 1) << "at once";
            continue;
        }
        // Stops 1 ms short of the due time and then goes the rest of the way, so a wait that is
        // too short fails here and one that is too long fails below. For 32 s the checks fall at
        // 31.999 and 32.
        advance(step.next - 0.001);
        EXPECT_EQ(PushHub::feedPollsSent(), sent) << "not before " << step.next << " s";
        advance(0.001);
        EXPECT_EQ(PushHub::feedPollsSent(), sent + 1) << "after " << step.next << " s";
    }
    PushService::setServiceAddress("");
}

}  // namespace
