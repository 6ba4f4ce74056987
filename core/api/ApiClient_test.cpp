/*
 * Drives the HTTP clients against a scripted local peer and checks both what goes out and what
 * comes back. The host tests follow the "baseUrl" record: used while it is valid, otherwise
 * replaced by a configured address while the dispatch endpoint is asked for a new one. The
 * start-up test checks the user agents left in the defaults. The client tests cover signing, the
 * klcinfo header, forced logout, reply routing and uploads. Requests finish asynchronously, so a
 * test first waits for its Outcome, or for a recorded request or toast, and only then asserts.
 */
#include "core/api/ApiTestFixture_test.h"

#include "core/api/KLPhpClient.h"
#include "core/api/KLServerConfig.h"
#include "core/api/RequestUtils.h"
#include "core/api/ToolHelper.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/services/device/WebViewUserAgent.h"
#include "tests/support/NotificationRecorder.h"

namespace {

using kelotest::ApiTest;

// What a completion delivered. `done` is the flag the tests wait on, and `branch` tells which of
// several blocks ran.
struct Outcome {
    bool done = false;
    NSErrorPtr error;
    std::optional<Json> reply;
    const char* branch = "";
};

// The returned block holds a reference to `outcome`, so the Outcome has to outlive the request;
// the tests wait for `done` before it leaves scope. Every call overwrites the whole struct, so
// only the last delivery is kept.
KLPhpClient::Completion into(Outcome& outcome, const char* branch = "completion") {
    return [&outcome, branch](const NSErrorPtr& error, const std::optional<Json>& reply) {
        outcome = {true, error, reply, branch};
    };
}

class HostChoiceTest : public ApiTest {
protected:
    // Without the record the next host lookup has to fall back and ask the dispatch endpoint.
    static void forgetRecord() { NSUserDefaults::standardUserDefaults()->removeObjectForKey("baseUrl"); }
};

TEST_F(HostChoiceTest, ValidRecordIsUsedAsItIs) {
    // generatorPath puts "/V3" in front of the path itself, while getRequestUrl below expects the
    // version as part of its argument.
    EXPECT_EQ(KLHttpClient::generatorPath("/User/userInfoGet"),
              "http://" + peer.hostAndPort() + "/V3/User/userInfoGet");
    EXPECT_EQ(ApplicationUtils::checkDynamicBaseURL(), "http://" + peer.hostAndPort() + "/");
    EXPECT_EQ(RequestUtils::getRequestUrl("V3/User/lastActiveUserInfo"),
              "http://" + peer.hostAndPort() + "/V3/User/lastActiveUserInfo");
    // One second ahead of the fixed clock is the shortest expiry in whole seconds that still
    // counts as valid.
    KLHttpClient::setHostRecord("10.1.2.3:8080", kFixedNow + 1);
    EXPECT_EQ(KLHttpClient::generatorPath("/User/userInfoGet"), "http://10.1.2.3:8080/V3/User/userInfoGet");
    EXPECT_EQ(ApplicationUtils::checkDynamicBaseURL(), "http://10.1.2.3:8080/");
    EXPECT_EQ(KLHttpClient::generatorPathForVersion("/x", "V2"), "http://10.1.2.3:8080/V2/x");
}

TEST_F(HostChoiceTest, ExpiredOrMissingRecordAsksTheDispatchEndpoint) {
    // Points the dispatch host at the peer, whose answer then names the peer itself as the API
    // host.
    useBundle([&](ValueDictionary& info) { setServer(info, "simulator", "DispatchHost", peer.hostAndPort()); });
    peer.answer("/app/api_ips2/", 200, R"({"code":0,"host":")" + peer.hostAndPort() + R"("})");

    // A record whose expiry is this very second is expired.
    KLHttpClient::setHostRecord("10.1.2.3:8080", kFixedNow);
    // The lookup does not wait for the dispatch reply: it returns the configured address at once,
    // and the new record serves later lookups.
    EXPECT_EQ(KLHttpClient::host(), "http://127.0.0.1:9010/");
    forgetRecord();
    EXPECT_EQ(ApplicationUtils::checkDynamicBaseURL(), "http://127.0.0.1:9010/");  // a configured base as it is
    ASSERT_TRUE(waitFor([&] { return NSUserDefaults::standardUserDefaults()->dataForKey("baseUrl").has_value(); }));
    auto asked = peer.requestsTo("/app/api_ips2/");
    // At least one, not exactly one: both lookups above ran without a valid record.
    ASSERT_GE(asked.size(), 1u);
    EXPECT_EQ(asked[0].target, "/app/api_ips2/?env=simulator");
    EXPECT_FALSE(asked[0].header("klcinfo"));
    // A recorded host comes back bare, as "address:port", whereas the configured fallback above is
    // a full URL with scheme and final slash.
    EXPECT_EQ(KLHttpClient::host(), peer.hostAndPort());

    // An hour later the record has run out.
    advance(3600);
    EXPECT_EQ(KLHttpClient::host(), "http://127.0.0.1:9010/");
}

// "stage" has no addresses of its own, so the "online" ones apply, yet the dispatch query still
// says env=stage. A missing environment entry means "online" in name too, and "preonline" is a
// known environment with its own web host.
TEST_F(HostChoiceTest, UnknownEnvironmentUsesOnlineAddressesButItsOwnName) {
    useBundle([&](ValueDictionary& info) {
        info.set("com.kelorusomi.Env", "stage");
        setServer(info, "online", "DispatchHost", peer.hostAndPort());
    });
    EXPECT_EQ(KLServerConfig::Enviroment(), "stage");
    EXPECT_EQ(KLServerConfig::ApiHost(), "http://203.0.113.80:9010/");
    EXPECT_EQ(KLServerConfig::WebHost(), "http://m.kelo.example");
    forgetRecord();
    // Called only for its side effect: with no record it starts the dispatch request awaited
    // below.
    KLHttpClient::host();
    ASSERT_TRUE(waitFor([&] { return !peer.requestsTo("/app/api_ips2/").empty(); }));
    EXPECT_EQ(peer.requestsTo("/app/api_ips2/")[0].target, "/app/api_ips2/?env=stage");

    useBundle([](ValueDictionary& info) { info.erase("com.kelorusomi.Env"); });
    EXPECT_EQ(KLServerConfig::Enviroment(), "online");
    useBundle([](ValueDictionary& info) { info.set("com.kelorusomi.Env", "preonline"); });
    EXPECT_EQ(KLServerConfig::WebHost(), "http://198.51.100.26:9022");
}

TEST_F(HostChoiceTest, DispatchRepliesAcceptedAndRefused) {
    struct Case {
        const char* body;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {R"({"code":0,"host":"1.2.3.4"})", "1.2.3.4"},
        {R"({"code":"0","host":"1.2.3.4"})", "1.2.3.4"},
        {R"({"code":0,"host":"10.1.2.3:9010"})", "10.1.2.3:9010"},
        {R"({"code":0,"host":"256.1.1.1"})", nullptr},
        {R"({"code":0,"host":"api.kelo.example"})", nullptr},
        {R"({"code":1,"host":"1.2.3.4"})", nullptr},
        {R"({"host":"1.2.3.4"})", nullptr},
        {R"({"code":0,"host":""})", nullptr},
        {R"({"code":0,"host":null})", nullptr},
        {R"([{"code":0,"host":"1.2.3.4"}])", nullptr},
        {R"("1.2.3.4")", nullptr},
        {"not json", nullptr},
    };
    for (const Case& c : cases) {
        // Each case starts without a record; otherwise one accepted earlier would make the refused
        // cases fail.
        forgetRecord();
        KLHttpClient::dispatchDidReply(nullptr, NSData::fromString(c.body));
        if (c.stored) {
            EXPECT_EQ(KLHttpClient::generatorPath("/a"), std::string("http://") + c.stored + "/V3/a") << c.body;
        } else {
            EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->dataForKey("baseUrl")) << c.body;
        }
    }
    forgetRecord();
    // An error outweighs the body: this is the first case's body, accepted above when it came
    // without one.
    KLHttpClient::dispatchDidReply(NSError::errorWithDomain(NSURLErrorDomain, -1009), NSData::fromString(cases[0].body));
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->dataForKey("baseUrl"));
}

class StartUpTest : public ApiTest {};

// Reads each key twice, before and after removing its stored value. Removal uncovers the
// registered default, if there is one, which tells stored agents from registered ones:
// "defaultAgent" leaves nothing behind, while "UserAgent" still reads the same.
TEST_F(StartUpTest, UserAgentsWrittenIntoUserDefaults) {
    // The start-up work ran as a boot hook when the test began.
    const std::string web = platform::webViewUserAgent();
    const std::string api = "KeloRusomi/4.4.0(iPhone OS 9.1;iPhone7,2) " + web;
    auto defaults = NSUserDefaults::standardUserDefaults();
    struct Row {
        const char* key;
        std::string value;
        std::optional<std::string> registered;  // what is left once the stored value is gone
    } rows[] = {
        {"defaultAgent", web, std::nullopt},
        {"com.inmobi.app.webview.ua", web, web},
        {"UserAgent", api, api},  // registered only: web views take it from there
    };
    for (const Row& row : rows) {
        EXPECT_EQ(defaults->stringForKey(row.key), row.value) << row.key;
        defaults->removeObjectForKey(row.key);
        EXPECT_EQ(defaults->stringForKey(row.key), row.registered) << row.key;
    }
    EXPECT_EQ(HttpClient::commonHeaders().value("User-Agent"), api);
}

class PhpClientTest : public ApiTest {};

// Follows one request from its parameters to the form the peer received, then back to the parsed
// reply.
TEST_F(PhpClientTest, SignedPostWithClientInfoAndUserAgent) {
    KLAuth::saveSession("1001", "tok-1001");
    // The common "token" is there to lose: the body below has to carry the saved session's
    // "tok-1001" instead of "from-refresh".
    KLPhpClient::setCommonParams({{"token", "from-refresh"}, {"channel", "test"}});
    peer.answer("/V3/User/userInfoGet", 200, R"({"code":0,"message":"ok","data":{"cid":"1001"}})", "application/json");
    Outcome outcome;
    KLPhpClient::request("/User/userInfoGet", {{"ride_id", "123"}, {"name", "张三"}, {"a_b", "1"}, {"a", "2"}},
                         into(outcome));
    ASSERT_TRUE(waitFor([&] { return outcome.done; }));
    EXPECT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.reply);
    EXPECT_EQ((*outcome.reply)["data"]["cid"], "1001");

    auto sent = peer.requestsTo("/V3/User/userInfoGet");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // rfind with position 0 can match only at the start, so a result of 0 means the header begins
    // with this text; the rest depends on the web view's agent.
    EXPECT_EQ(sent[0].header("User-Agent")->rfind("KeloRusomi/4.4.0(iPhone OS 9.1;iPhone7,2) Mozilla/5.0 (iPhone;", 0),
              0u);
    ValueDictionary body = form(sent[0]);
    EXPECT_EQ(body["name"], Value("张三"));
    EXPECT_EQ(body["channel"], Value("test"));
    EXPECT_EQ(body["actid"], Value("uqjq_wqz"));
    EXPECT_EQ(body["version"], Value("4.4.0"));
    EXPECT_EQ(body["mobiletype"], Value("1"));
    EXPECT_EQ(body["token"], Value("tok-1001"));
    EXPECT_EQ(body["ts"], Value("20160727164105"));
    EXPECT_EQ(body["vkey"], Value("24EE4F2215040277C14BA581E474EDA2"));
    // The common "channel" is signed with the caller's parameters.
    ValueDictionary signedPart{{"ride_id", "123"}, {"name", "张三"}, {"a_b", "1"}, {"a", "2"}, {"channel", "test"}};
    // The expected signature is computed from the caller's four parameters and "channel"; token,
    // version and ts travel in the form but are not among the entries handed over here.
    EXPECT_EQ(body["sig"], Value(*ToolHelper::signature(&signedPart, std::string("24EE4F2215040277C14BA581E474EDA2"), 50)));
    Json info = clientInfo(sent[0]);
    EXPECT_EQ(info["identifier"], "com.kelorusomi.kelo");
    EXPECT_EQ(info["screen"], "667*375");
}

// A second peer plays a server that is not the API, so one run shows the klcinfo header both sent
// and held back.
TEST_F(PhpClientTest, ClientInfoGoesOnlyToTheApiServer) {
    kelotest::ScriptedPeer media;
    Outcome api, other;
    KLPhpClient::request("/User/userInfoGet", {}, into(api));
    ASSERT_TRUE(waitFor([&] { return api.done; }));
    // Makes the check on the media request meaningful: the common headers do hold klcinfo by now,
    // so its absence there comes from the choice of server.
    ASSERT_TRUE(HttpClient::commonHeaders().contains("klcinfo"));
    HttpClient::get(media.url("/voice/1.amr"), std::nullopt, [&](const NSErrorPtr& error, const std::optional<NSData>&) {
        other = {true, error, std::nullopt, "media"};
    });
    ASSERT_TRUE(waitFor([&] { return other.done; }));
    auto fetched = media.requestsTo("/voice/1.amr");
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].target, "/voice/1.amr");  // no "?" without a query
    EXPECT_FALSE(fetched[0].header("klcinfo"));
    EXPECT_TRUE(fetched[0].header("User-Agent"));
    EXPECT_TRUE(peer.requestsTo("/V3/User/userInfoGet")[0].header("klcinfo"));

    // The configured API host is the API server as well.
    auto request = HttpClient::generatRequest("http://127.0.0.1:9010/V3/x", "POST");
    EXPECT_TRUE(request->valueForHTTPHeaderField("klcinfo"));
    // The same address on another port is a different server for HttpClient. KLPhpClient's own
    // request builder, checked next, adds the header even for that port.
    EXPECT_FALSE(HttpClient::generatRequest("http://127.0.0.1:9011/V3/x", "POST")->valueForHTTPHeaderField("klcinfo"));
    EXPECT_TRUE(KLPhpClient::generatRequest("http://127.0.0.1:9011/x", "GET")->valueForHTTPHeaderField("klcinfo"));
}

// A body code of 205 arrives over HTTP 200, yet the caller gets an error with code 401 in the
// domain "Server" and no reply. The session is cleared, and one pop and one notification are
// recorded.
TEST_F(PhpClientTest, ForcedLogoutOnCode205) {
    KLAuth::saveSession("1001", "tok-1001");
    kelotest::NotificationRecorder authChanges("AUTH_STATE_CHANGED");
    peer.answer("/V3/Route/list", 200, R"({"code":205,"message":"登录已失效，请重新登录"})");
    Outcome outcome;
    KLPhpClient::request("/Route/list", {}, into(outcome));
    ASSERT_TRUE(waitFor([&] { return outcome.done; }));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain(), "Server");
    EXPECT_EQ(outcome.error->code(), 401);
    EXPECT_EQ(outcome.error->localizedDescription(), "登录已失效，请重新登录");
    EXPECT_FALSE(outcome.reply);
    EXPECT_FALSE(KLAuth::isLoggedIn());
    EXPECT_EQ(pops, std::vector<bool>{true});
    EXPECT_EQ(authChanges.count(), 1u);

    // Without a message the error has empty user information.
    peer.answer("/V3/Route/list", 200, R"({"code":"205"})");
    Outcome bare;
    KLPhpClient::request("/Route/list", {}, into(bare));
    ASSERT_TRUE(waitFor([&] { return bare.done; }));
    EXPECT_TRUE(bare.error->userInfo().empty());
    // The session was already gone before this second 205, and still another pop is recorded.
    EXPECT_EQ(pops.size(), 2u);
}

// Sends each body twice where a toast is expected: first with both blocks, to see which one runs
// and whether it gets the reply, then with none, to see the message shown to the user. A reply
// without a code counts as failed, and 205 or a body that is not JSON reaches the failed block
// without a reply.
TEST_F(PhpClientTest, SuccessAndFailureRouting) {
    struct Case {
        std::string body;
        const char* branch;
        bool hasReply;
        const char* toast;  // with no failed block
    } cases[] = {
        {R"({"code":0,"message":"ok"})", "success", true, nullptr},
        {R"({"code":"0"})", "success", true, nullptr},
        {R"({"code":3,"message":"余额不足"})", "failed", true, "余额不足"},
        {R"({"message":"没有代码"})", "failed", true, "没有代码"},
        {"<html>busy</html>", "failed", false, nullptr},
        {R"({"code":205,"message":"请重新登录"})", "failed", false, "请重新登录"},
    };
    int index = 0;
    for (const Case& c : cases) {
        std::string path = "/V3/Case/" + std::to_string(index++);
        peer.answer(path, 200, c.body);
        Outcome outcome;
        // The client adds "/V3" itself, so those three characters are cut off: "/V3/Case/0" is
        // requested as "/Case/0".
        KLPhpClient::request(path.substr(3), {}, into(outcome, "success"), into(outcome, "failed"));
        ASSERT_TRUE(waitFor([&] { return outcome.done; })) << c.body;
        EXPECT_STREQ(outcome.branch, c.branch) << c.body;
        EXPECT_EQ(outcome.reply.has_value(), c.hasReply) << c.body;

        if (c.toast) {
            // Toasts pile up over the cases, so the wait looks for growth past this count and not
            // merely for a toast being present.
            std::size_t before = toasts().size();
            KLPhpClient::request(path.substr(3), {}, nullptr, nullptr);
            ASSERT_TRUE(waitFor([&] { return toasts().size() > before; })) << c.body;
            EXPECT_EQ(toasts().back(), c.toast);
        }
    }
}

TEST_F(PhpClientTest, NetworkFailureReachesTheCaller) {
    // Nothing listens on this port, so connecting to it fails; the record's expiry an hour ahead
    // keeps the client from falling back to another host.
    kelotest::ClosedPort closed;
    KLHttpClient::setHostRecord("127.0.0.1:" + std::to_string(closed.port()), kFixedNow + 3600);
    Outcome outcome;
    KLPhpClient::request("/User/userInfoGet", {}, into(outcome, "success"), into(outcome, "failed"));
    ASSERT_TRUE(waitFor([&] { return outcome.done; }));
    EXPECT_STREQ(outcome.branch, "failed");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), NSURLErrorCannotConnectToHost);

    std::size_t before = toasts().size();
    KLPhpClient::request("/User/userInfoGet", {}, nullptr, nullptr);
    ASSERT_TRUE(waitFor([&] { return toasts().size() > before; }));
    // With no blocks given, the user sees the text of the same error the failed block received
    // above.
    EXPECT_EQ(toasts().back(), outcome.error->localizedDescription());
}

// The same 205 that logs out an ordinary request is handed to an upload's caller as a plain reply:
// no error, session kept, nothing popped. The caller tests the code itself with replyHasCode.
TEST_F(PhpClientTest, VoiceUploadIsMultipartAndNeverLogsOut) {
    KLAuth::saveSession("42", "tok-42");
    peer.answer("/V3/System/uploadVoiceMessage", 200, R"({"code":205,"message":"x"})");
    NSData voice(std::vector<std::uint8_t>{'#', '!', 'A', 'M', 'R', '\n', 1, 2, 3});
    Outcome outcome;
    KLPhpClient::upload("/System/uploadVoiceMessage",
                        {{"user_cid", "42"}, {"duration_seconds", 7}, {"data", voice}}, into(outcome),
                        KLPhpClient::UploadAMR);
    ASSERT_TRUE(waitFor([&] { return outcome.done; }));
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(KLPhpClient::replyHasCode(outcome.reply, 205));
    EXPECT_TRUE(KLAuth::isLoggedIn());
    EXPECT_TRUE(pops.empty());

    auto sent = peer.requestsTo("/V3/System/uploadVoiceMessage");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("Content-Type"),
              "multipart/form-data; boundary=jjuhunksz8666jgalsaymlk28gqxxfv116e56gqpdevaufr4oh");
    ValueDictionary signedPart{{"user_cid", "42"}, {"duration_seconds", 7}, {"data", voice}};
    // The expected body is rebuilt with the client's own helpers and compared by length only; the
    // parts are then checked one by one. The number 7 travels as the text "7".
    NSData body = NSDictionary_URLEncoding::formAMRData(KLPhpClient::signedParameters(signedPart));
    EXPECT_EQ(sent[0].header("Content-Length"), std::to_string(body.length()));
    const kelotest::RecordedPart* file = sent[0].part("data");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->filename, "a.amr");
    EXPECT_EQ(file->content, voice.string());
    ASSERT_TRUE(sent[0].part("duration_seconds"));
    EXPECT_EQ(sent[0].part("duration_seconds")->content, "7");
    EXPECT_EQ(sent[0].part("token")->content, "tok-42");
    // The binary value is signed in its hex form.
    EXPECT_EQ(sent[0].part("sig")->content,
              *ToolHelper::signature(&signedPart, sent[0].part("vkey")->content, 50));
    EXPECT_TRUE(sent[0].header("klcinfo"));
}

// An upload's reply is a status and an address: it is held to the upload bound of 1 MiB,
// while an ordinary request's reply may be larger.
TEST_F(PhpClientTest, AnUploadsReplyIsHeldToOneMebibyte) {
    // A JSON reply of exactly `length` bytes, of letters that do not compress (the peer may
    // send it compressed, and a reply that inflates too far is refused as a bomb).
    auto replyOf = [](std::size_t length) {
        const std::string head = R"({"code":0,"pad":")", tail = "\"}";
        // The frame takes 17 + 2 characters, so a reply of 1048576 bytes gets 1048557 letters.
        // `length` has to be at least 19, or the unsigned subtraction wraps around.
        std::string pad(length - head.size() - tail.size(), 'a');
        std::uint32_t seed = 27;
        // A fixed seed gives the same letters on every run. Unsigned overflow wraps by definition,
        // and the top byte is used because the low bits of such a generator repeat quickly. The
        // first step gives 1058846398, whose top byte is 63; 63 % 26 is 11, the letter 'l'.
        for (char& c : pad) c = static_cast<char>('a' + ((seed = seed * 1664525u + 1013904223u) >> 24) % 26);
        return head + pad + tail;
    };
    struct Case {
        const char* name;
        bool upload;
        std::size_t length;
        bool accepted;
    };
    // The first two cases sit on either side of the bound, showing that exactly 1048576 bytes
    // still pass; the third sends the refused size through an ordinary request to the same path.
    const Case cases[] = {
        {"an upload's reply of 1 MiB", true, 1u << 20, true},
        {"an upload's reply of 1 MiB and a byte", true, (1u << 20) + 1, false},
        {"a request's reply of 1 MiB and a byte", false, (1u << 20) + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.answer("/V3/System/uploadPhoto", 200, replyOf(c.length));
        Outcome outcome;
        if (c.upload) {
            KLPhpClient::upload("/System/uploadPhoto", {{"photo", NSData(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF})}},
                                into(outcome), KLPhpClient::UploadJPEG);
        } else {
            KLPhpClient::request("/System/uploadPhoto", {}, into(outcome));
        }
        ASSERT_TRUE(waitFor([&] { return outcome.done; }));
        if (c.accepted) {
            EXPECT_FALSE(outcome.error);
            ASSERT_TRUE(outcome.reply);
            // The pad is plain letters and the frame has no spaces, so writing the parsed reply
            // out again gives its original length: nothing was cut off.
            EXPECT_EQ(platform::jsonString(*outcome.reply).size(), c.length);
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code(), NSURLErrorDataLengthExceedsMaximum);
            EXPECT_FALSE(outcome.reply);
        }
    }
}

}  // namespace
