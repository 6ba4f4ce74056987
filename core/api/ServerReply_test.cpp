/*
 * Sends one request through each way of calling the server and compares what the caller is handed,
 * which toasts appear and how the session ends with a table of expected roads. Further tests hold
 * or delay a 205 while another user logs in, and compare the signature each client sends. The
 * table and signature tests talk to a local peer, the session tests to a scripted transport that
 * can hold a reply. Time is virtual, so each test drains the main loop, and moves the clock where
 * a delay matters, before it judges the outcome.
 */
#include "core/api/ServerReply.h"

#include "core/api/ApiTestFixture_test.h"
#include "core/api/ErrorEntity.h"
#include "core/api/HttpManager.h"
#include "core/api/KLPhpClient.h"
#include "core/api/ToolHelper.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "core/store/DataControlCenter.h"
#include "core/store/DataControlRender.h"
#include "platform/foundation/net/NetworkActivity.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"

namespace {

using kelotest::ApiTest;

// Every way a screen can call the server.
enum RoadClient {
    // The order matters in three places: it indexes kRoadClientNames and the columns of the table
    // below, and run() takes every value up to PhpUpload for a KLPhpClient call, which must end in
    // a block or a toast.
    PhpCompletion,
    PhpSuccessFailed,
    PhpSuccessOnly,  // no failed block: failures are toasts
    PhpUpload,
    HttpPlain,
    HttpCached,
    DataControl,
    kRoadClients
};
const char* const kRoadClientNames[kRoadClients] = {"KLPhpClient completion", "KLPhpClient success/failed",
                                                    "KLPhpClient success only", "KLPhpClient upload",
                                                    "HttpManager",      "HttpManager cached",
                                                    "data control"};

// The road one request took: what the caller was handed, the toasts shown, and how the
// session ended ("animated"/"plain" pop, and when).
struct Road {
    // "none" when no block ran and nothing was posted, otherwise the block's name and what it got,
    // such as "failed: error Server 401".
    std::string answer;
    // Several toasts are joined with " | ", so an extra one breaks the comparison instead of being
    // overlooked.
    std::string toast;
    // Empty when the session stands. Anything but one pop with a logout is written as a count,
    // such as "2 pops, logged out", which no row expects.
    std::string logout;
};

// Stands for the description of the error the success/failed client was handed in the same row.
constexpr const char* kThatErrorsText = "<the error's description>";
// Where there is no failed block, the toast takes the place of the answer: a toast shown after the
// pop gives this text too.
constexpr const char* kBeforeTheAnswer = "animated, before the answer";
constexpr const char* kAfterDelay = "animated, after 0.2 s";
constexpr const char* kNextTurn = "plain, next turn";

// Makes a record only from a reply with a numeric "price". That lets a row with code 0 and no
// price show what the mapping roads do when the record cannot be made.
HttpModelClass roadPriceClass() {
    return HttpModelClass("RoadPrice", [](const Json& reply, NSErrorPtr*) -> std::shared_ptr<NSObject> {
        const Json* price = platform::jsonMember(reply, "price");
        return price && price->is_number() ? alloc<NSObject>() : nullptr;
    });
}

class ServerRoadTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        DataControlCenter::sharedConstantWithDBName("tamu.sqlite");
        // Takes a snapshot at the moment of the pop, because the order of pop, answer and toast
        // can no longer be seen once the request is over. run() compares the snapshot with the
        // final state.
        onPop = [this](bool animated) {
            ++pops_;
            popAnimated_ = animated;
            popActivity_ = platform::NetworkActivity::count();
            popTime_ = NSDate::date().timeIntervalSince1970();
            answeredAtPop_ = answered_;
            toastsAtPop_ = toasts().size();
        };
    }

    // One request of `client` to `base` (the peer, or a port nobody listens on) + path.
    Road run(RoadClient client, const std::string& base, const std::string& path) {
        // Each case needs a session of its own: the 205 cases log out, and with nobody logged in
        // the next 205 would have no session to end.
        KLAuth::saveSession("1001", "tok-1001");
        // KLPhpClient and HttpManager are given only a path, so their host comes from this record.
        // The data-control case puts base into its own URL.
        KLHttpClient::setHostRecord(base, kFixedNow + 3600);
        answer_.clear();
        answered_ = false;
        // The blocks capture this number by value. One that runs after the next case has begun no
        // longer matches case_ and fails the test, rather than being credited to the wrong client.
        const int id = ++case_;
        pops_ = 0;
        // Toasts add up over the cases; those from this index on belong to this one.
        const std::size_t toastsBefore = toasts().size();
        const double start = NSDate::date().timeIntervalSince1970();
        std::shared_ptr<NSObject> observer;

        // Builds the block for any KLPhpClient call. The error is looked at first, then a missing
        // reply, then the code, so an upload answered with 205 reads "completion: reply 205" and
        // not as an error.
        auto php = [this, id](const char* block) {
            return [this, id, block](const NSErrorPtr& error, const std::optional<Json>& reply) {
                std::string got = std::string(block) + ": ";
                if (error) got += "error " + error->domain() + " " + std::to_string(error->code());
                else if (!reply) got += "nothing";
                else if (auto code = ServerReply::code(reply)) got += "reply " + std::to_string(*code);
                else got += "reply without code";
                answer(id, got, error);
            };
        };
        // HttpManager calls its success block for failing codes too, with the code in the entity:
        // code 3 gives "success: entity 3 座位已满". The message is added only for codes other than 0.
        auto httpSuccess = [this, id](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>&,
                                      const ErrorEntityPtr& entity) {
            std::string got = "success: entity " + std::to_string(entity->code());
            if (entity->code() != 0 && entity->message()) got += " " + *entity->message();
            answer(id, got, nullptr);
        };
        // HttpManager's errors carry their text as the domain, hence expectations such as "failed:
        // error 网络不给力哦 101".
        auto httpFailure = [this, id](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            answer(id, "failed: error " + error->domain() + " " + std::to_string(error->code()), error);
        };
        switch (client) {
            case PhpCompletion:
                KLPhpClient::request(path, {{"x", "1"}}, php("completion"));
                break;
            case PhpSuccessFailed:
                KLPhpClient::request(path, {{"x", "1"}}, php("success"), php("failed"));
                break;
            case PhpSuccessOnly:
                KLPhpClient::request(path, {{"x", "1"}}, php("success"), nullptr);
                break;
            case PhpUpload:
                KLPhpClient::upload(path, {{"photo", NSData(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF})}},
                                    php("completion"), KLPhpClient::UploadJPEG);
                break;
            case HttpPlain:
                HttpManager::sharedHttpManager()->httpRequestWithURL("V3" + path, {{"x", "1"}}, httpSuccess,
                                                                     httpFailure, roadPriceClass());
                break;
            case HttpCached:
                HttpManager::sharedHttpManager()->httpRequestWithURL("V3" + path, {{"x", "1"}}, true, 3600, httpSuccess,
                                                                     httpFailure, roadPriceClass());
                break;
            // This road has no blocks. Its answer is a notification under the name set on the
            // render, so the observer must be in place before the request is posted.
            case DataControl: {
                auto render = alloc<DataControlRender>()->initWithName("http://" + base + "/V3" + path);
                render->setNotificationName(std::string("server_road_answer"));
                render->setRequestParameters(ValueDictionary{{"x", "1"}});
                render->setModelClass(roadPriceClass());
                observer = NSNotificationCenter::defaultCenter()->addObserverForName(
                    "server_road_answer", nullptr, nullptr, [this, id](const std::shared_ptr<NSNotification>& n) {
                        auto r = std::dynamic_pointer_cast<DataControlRender>(n->object());
                        if (r->isResponseSuccess()) {
                            answer(id, "posted success", nullptr);
                        } else {
                            answer(id, "posted failure: " + std::to_string(r->errorInfo()->code()) + " " +
                                           r->errorInfo()->message().value_or(""),
                                   nullptr);
                        }
                    });
                NSNotificationCenter::defaultCenter()->postNotificationName(DATA_CONTROL_SEN_NOTIFICATION, render);
                break;
            }
            case kRoadClients:
                break;
        }
        // Every KLPhpClient request ends in a block or a toast; the older clients' requests
        // count as network activity until their reply has been handled.
        const bool answersAlways = client <= PhpUpload;
        // Tells that an older client is done without having answered, as on a 205, where neither
        // block is called. The peer must have seen the request first, since the counts are also
        // zero before it is sent. With the closed port the peer sees nothing, so there the wait
        // ends on the answer instead.
        const auto quiet = [&] {
            return !answersAlways && !peer.requestsTo("/V3" + path).empty() && platform::NetworkActivity::count() == 0 &&
                   platform::VirtualClock::pendingBackgroundWork() == 0 && !runUntilIdle();
        };
        // Ends on the first sign of an outcome: an answer, a toast, a logout, or quiet for the
        // clients that may stay silent.
        EXPECT_TRUE(waitFor([&] {
            return answered_ || toasts().size() > toastsBefore || !KLAuth::isLoggedIn() || quiet();
        }));
        // The first sign need not be the last. Draining runs what is due on the next main turn,
        // 0.2 s brings HttpManager's delayed session end due, and the second drain runs what that
        // set off. An answer given twice would also show up here.
        runUntilIdle();
        advance(0.2);
        runUntilIdle();
        // Every data-control case uses the same notification name. An observer left behind would
        // receive the next case's answer with an old id and fail it.
        if (observer) NSNotificationCenter::defaultCenter()->removeObserver(observer.get());

        Road road;
        road.answer = answer_.empty() ? "none" : answer_;
        const auto shown = toasts();
        for (std::size_t i = toastsBefore; i < shown.size(); ++i) road.toast += (road.toast.empty() ? "" : " | ") + shown[i];
        // Only one pop together with a logout is a proper end of the session and gets a time; any
        // other mix is reported as it stands below.
        if (pops_ == 1 && !KLAuth::isLoggedIn()) {
            // The tests run from the surest sign to the weakest. A pop more than 0.1 s after the
            // start can only follow the 0.2 s step. Next comes an answer or toast later than the
            // pop. Then a pop while the request still counted as network activity, meaning it ran
            // inside the reply's handling; no row expects that. What remains is a later main turn.
            std::string when;
            if (popTime_ - start > 0.1) when = "after 0.2 s";  // the clock only moves by 0.2 s here
            else if ((!answeredAtPop_ && answered_) || shown.size() > toastsAtPop_) when = "before the answer";
            else if (popActivity_ > 0) when = "while the reply is handled";
            else when = "next turn";
            road.logout = std::string(popAnimated_ ? "animated, " : "plain, ") + when;
        } else if (pops_ != 0 || !KLAuth::isLoggedIn()) {
            road.logout = std::to_string(pops_) + " pops, " + (KLAuth::isLoggedIn() ? "logged in" : "logged out");
        }
        return road;
    }

    // The description of the last error handed to a block. PhpSuccessOnly is handed none, so
    // during its case this still holds the text from PhpSuccessFailed, the column just before it,
    // and its toast can be compared with that.
    std::string lastErrorText;

private:
    // The id check comes first and returns on a mismatch, so a late answer fails the test without
    // overwriting the record of the case now running.
    void answer(int id, std::string got, const NSErrorPtr& error) {
        ASSERT_EQ(id, case_) << "a late answer: " << got;
        EXPECT_FALSE(answered_) << "answered twice: " << answer_ << ", then " << got;
        answer_ = std::move(got);
        answered_ = true;
        if (error) lastErrorText = error->localizedDescription();
    }

    // Counts up over the whole test and is not reset by run(), which keeps the ids of earlier
    // cases distinct.
    int case_ = 0;
    std::string answer_;
    bool answered_ = false;
    int pops_ = 0;
    bool popAnimated_ = false;
    // Requests still counted as network activity at the pop; above zero, the reply was still being
    // handled.
    int popActivity_ = 0;
    double popTime_ = 0;
    bool answeredAtPop_ = false;
    std::size_t toastsAtPop_ = 0;
};

// One row for each kind of reply, one column for each client in the order of RoadClient.
TEST_F(ServerRoadTest, EachClientTakesItsRoadForEachKindOfReply) {
    struct Kind {
        const char* name;
        int status;
        const char* body;  // nullptr: nobody listens
        Road roads[kRoadClients];
    };
    // The rows show where the roads part. Without a code, KLPhpClient fails, while HttpManager and
    // the data-control layer count it as 0. With code 0 but no price, KLPhpClient maps nothing and
    // succeeds, HttpManager fails with 102 and the data-control layer with 104. The second 205 row
    // has its code as a text, which must end the session just as the number does.
    const Kind kinds[] = {
        {"code 0", 200, R"({"code":0,"message":"好","price":1})",
         {{"completion: reply 0", "", ""},
          {"success: reply 0", "", ""},
          {"success: reply 0", "", ""},
          {"completion: reply 0", "", ""},
          {"success: entity 0", "", ""},
          {"success: entity 0", "", ""},
          {"posted success", "", ""}}},
        {"205 with a message", 200, R"({"code":205,"message":"请重新登录"})",
         {{"completion: error Server 401", "", kBeforeTheAnswer},
          {"failed: error Server 401", "", kBeforeTheAnswer},
          {"none", "请重新登录", kBeforeTheAnswer},
          {"completion: reply 205", "", ""},
          {"none", "请重新登录", kAfterDelay},
          {"none", "请重新登录", kNextTurn},
          {"none", "请重新登录", kNextTurn}}},
        {"205 without a message", 200, R"({"code":"205"})",
         {{"completion: error Server 401", "", kBeforeTheAnswer},
          {"failed: error Server 401", "", kBeforeTheAnswer},
          {"none", kThatErrorsText, kBeforeTheAnswer},
          {"completion: reply 205", "", ""},
          {"none", "", kAfterDelay},
          {"none", "", kNextTurn},
          {"none", "", kNextTurn}}},
        {"another code", 200, R"({"code":3,"message":"座位已满"})",
         {{"completion: reply 3", "", ""},
          {"failed: reply 3", "", ""},
          {"none", "座位已满", ""},
          {"completion: reply 3", "", ""},
          {"success: entity 3 座位已满", "", ""},
          {"success: entity 3 座位已满", "", ""},
          {"posted failure: 3 座位已满", "", ""}}},
        // Every road cleans a reply's texts as it receives it: the bell goes, the override is
        // closed.
        {"a message with a control and an open override", 200, "{\"code\":3,\"message\":\"座位\\u0007已满\\u202e\"}",
         {{"completion: reply 3", "", ""},
          {"failed: reply 3", "", ""},
          {"none", "座位已满\u202e\u202c", ""},
          {"completion: reply 3", "", ""},
          {"success: entity 3 座位已满\u202e\u202c", "", ""},
          {"success: entity 3 座位已满\u202e\u202c", "", ""},
          {"posted failure: 3 座位已满\u202e\u202c", "", ""}}},
        {"no code", 200, R"({"message":"没有代码","price":1})",
         {{"completion: reply without code", "", ""},
          {"failed: reply without code", "", ""},
          {"none", "没有代码", ""},
          {"completion: reply without code", "", ""},
          {"success: entity 0", "", ""},
          {"success: entity 0", "", ""},
          {"posted success", "", ""}}},
        {"no record in the reply", 200, R"({"code":0,"message":"好"})",
         {{"completion: reply 0", "", ""},
          {"success: reply 0", "", ""},
          {"success: reply 0", "", ""},
          {"completion: reply 0", "", ""},
          {"failed: error 服务异常，请稍后重试 102", "", ""},
          {"failed: error 服务异常，请稍后重试 102", "", ""},
          {"posted failure: 104 服务器异常", "", ""}}},
        {"an HTML error page", 500, "<html><body><h1>500 Internal Server Error</h1></body></html>",
         {{"completion: error Server 102", "", ""},
          {"failed: error Server 102", "", ""},
          {"none", "服务异常，请稍后重试", ""},
          {"completion: error Server 102", "", ""},
          {"failed: error 服务器走神了，再试一次吧 102", "", ""},
          {"failed: error 服务器走神了，再试一次吧 102", "", ""},
          {"posted failure: 102 服务器走神了，再试一次吧", "", ""}}},
        {"a cut body", 200, R"({"code":0,"message":"o)",
         {{"completion: error Server 102", "", ""},
          {"failed: error Server 102", "", ""},
          {"none", "服务异常，请稍后重试", ""},
          {"completion: error Server 102", "", ""},
          {"failed: error 服务器走神了，再试一次吧 102", "", ""},
          {"failed: error 服务器走神了，再试一次吧 102", "", ""},
          {"posted failure: 102 服务器走神了，再试一次吧", "", ""}}},
        {"no connection", 0, nullptr,
         {{"completion: error NSURLErrorDomain -1004", "", ""},
          {"failed: error NSURLErrorDomain -1004", "", ""},
          {"none", kThatErrorsText, ""},
          {"completion: error NSURLErrorDomain -1004", "", ""},
          {"failed: error 网络不给力哦 101", "", ""},
          {"failed: error 网络不给力哦 101", "", ""},
          {"posted failure: 101 网络不给力哦", "", ""}}},
    };
    // A connection here is refused, which the platform reports as NSURLErrorDomain -1004.
    // KLPhpClient passes that on as it came; the older roads turn it into 101.
    kelotest::ClosedPort closed;
    int index = 0;
    for (const Kind& kind : kinds) {
        for (int client = 0; client < kRoadClients; ++client) {
            SCOPED_TRACE(std::string(kind.name) + ", " + kRoadClientNames[client]);
            // A path of its own for every row and client keeps a reply cached by HttpManager from
            // answering a later case, and keeps the peer's requests apart.
            const std::string path = "/Road/" + std::to_string(index++);
            std::string base = "127.0.0.1:" + std::to_string(closed.port());
            if (kind.body) {
                peer.answer("/V3" + path, kind.status, kind.body);
                base = peer.hostAndPort();
            }
            const Road expected = kind.roads[client];
            const Road road = run(static_cast<RoadClient>(client), base, path);
            EXPECT_EQ(road.answer, expected.answer);
            // The marker is replaced by the text the previous column's client was handed, so the
            // toast must say exactly what a failed block would have been told.
            EXPECT_EQ(road.toast, expected.toast == std::string(kThatErrorsText) ? lastErrorText : expected.toast);
            EXPECT_EQ(road.logout, expected.logout);
        }
    }
}

// Requests answered by the scripted transport: one can be held while sessions change.
class SessionOfARequestTest : public ApiTest {
protected:
    // It has a message so that a session end that should not happen would also show as a toast on
    // the roads that toast it.
    static constexpr const char* kEnded = R"({"code":205,"message":"请重新登录"})";

    void SetUp() override {
        ApiTest::SetUp();
        DataControlCenter::sharedConstantWithDBName("tamu.sqlite");
        // What a login sets off (the user's record, the home) is answered plainly.
        scripted().on("*", "*").reply(200, R"({"code":0})");
        // The same host as in the data-control URL in send(), so that all clients reach the
        // scripted rules.
        KLHttpClient::setHostRecord("api.kelo.test", kFixedNow + 3600);
    }
    static platform::ScriptedTransport& net() { return *platform::ScriptedTransport::shared(); }
    // The tests need this rule to be taken before the catch-all of SetUp. It is returned by
    // reference so that a test can hold the reply and release it later.
    platform::ScriptedRule& answer(const std::string& path, const std::string& body) {
        return scripted().on("POST", "*/V3" + path + "*").reply(200, body).header("Content-Type", "text/html");
    }
    // One request on a road whose 205 ends the session; its answer, if any, is not looked at.
    static void send(RoadClient client, const std::string& path) {
        switch (client) {
            case PhpCompletion:
                KLPhpClient::request(path, {{"x", "1"}}, [](const NSErrorPtr&, const std::optional<Json>&) {});
                break;
            case HttpPlain:
                HttpManager::sharedHttpManager()->httpRequestWithURL("V3" + path, {{"x", "1"}}, nullptr, nullptr,
                                                                     roadPriceClass());
                break;
            case HttpCached:
                HttpManager::sharedHttpManager()->httpRequestWithURL("V3" + path, {{"x", "1"}}, true, 3600, nullptr,
                                                                     nullptr, roadPriceClass());
                break;
            case DataControl: {
                auto render = alloc<DataControlRender>()->initWithName("http://api.kelo.test/V3" + path);
                render->setRequestParameters(ValueDictionary{{"x", "1"}});
                render->setModelClass(roadPriceClass());
                NSNotificationCenter::defaultCenter()->postNotificationName(DATA_CONTROL_SEN_NOTIFICATION, render);
                break;
            }
            default:
                FAIL() << "not a road that ends sessions";
        }
    }
    // Every reply that came has been handled, and whatever it set off on the clock has run.
    static bool handled(std::size_t requests) {
        // Moves the clock at every call, so a session end put off by 0.2 s has had its chance to
        // run before the caller checks that nothing happened. The number of requests is a lower
        // bound, as a login may send some of its own.
        runUntilIdle();
        advance(0.2);
        return net().requestLog().size() >= requests && platform::NetworkActivity::count() == 0 &&
               platform::VirtualClock::pendingBackgroundWork() == 0 && !runUntilIdle();
    }
    // A second user logs in, and the app keeps that user's record.
    static void logInAnotherUser() {
        // Besides the session, the user's record is stored: a logout that wrongly hit the new
        // session could show in either.
        KLAuth::saveSession("2002", "tok-2002");
        KLUser::currentUser()->refreshWithEntities({{"cid", "2002"}, {"name", "李四"}});
        NSUserDefaults::standardUserDefaults()->synchronize();
        // Without a stored record here, the later check that it was kept would prove nothing.
        ASSERT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey(kUserCacheKey).isNil());
    }
    // The caller must have emptied pops, or had none, and counted the toasts before the stale 205
    // could act; what came earlier would otherwise be blamed on it.
    void expectTheSecondUserKept(std::size_t toastsBefore) {
        EXPECT_TRUE(KLAuth::isLoggedIn());
        EXPECT_EQ(KLAuth::userCid(), "2002");
        EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey(kUserCacheKey).isNil());
        EXPECT_TRUE(KLUser::currentUser()->userInfo().has_value());
        EXPECT_TRUE(pops.empty());
        EXPECT_EQ(toasts().size(), toastsBefore);
    }
};

// Both requests go out under user 1001's session. The reply to /Now ends it, user 2002 logs in,
// and only then is the reply to /Late let through. Its 205 belongs to a session that is no longer
// current and must change nothing: no logout, pop or toast.
TEST_F(SessionOfARequestTest, ALate205OfAnEndedSessionLeavesTheNextLoginAlone) {
    // One client for each of the four roads that end sessions. An upload's 205 is an ordinary
    // failed reply, so it has no place here.
    const RoadClient clients[] = {PhpCompletion, HttpPlain, HttpCached, DataControl};
    for (RoadClient client : clients) {
        SCOPED_TRACE(kRoadClientNames[client]);
        const std::string id = std::to_string(client);
        // The log is counted below by handled(2), which must not be satisfied by requests of the
        // previous client.
        net().clearLog();
        pops.clear();
        KLAuth::saveSession("1001", "tok-1001");
        auto& late = answer("/Late/" + id, kEnded).hold();
        answer("/Now/" + id, kEnded);
        send(client, "/Late/" + id);
        send(client, "/Now/" + id);
        // The clock has to move inside the wait, since plain HttpManager ends the session only 0.2
        // s after the reply.
        ASSERT_TRUE(waitFor([] {
            runUntilIdle();
            advance(0.2);
            return !KLAuth::isLoggedIn() && !runUntilIdle();
        })) << "the first session ends";
        // The one pop comes from /Now, as the reply to /Late is still held.
        ASSERT_EQ(pops.size(), 1u);

        logInAnotherUser();
        // Drops the first session's pop, so that any pop found later comes from the late reply.
        pops.clear();
        const std::size_t toastsBefore = toasts().size();
        late.release();
        ASSERT_TRUE(waitFor([] { return handled(2); }));
        expectTheSecondUserKept(toastsBefore);
        KLAuth::logoutCompletion(nullptr);
    }
}

// The app ends a session 0.2 s after the 205: a login in that time is a new session.
TEST_F(SessionOfARequestTest, ALoginBeforeTheDelayedEndKeepsTheNewSession) {
    KLAuth::saveSession("1001", "tok-1001");
    answer("/Now", kEnded);
    send(HttpPlain, "/Now");
    // Waits without moving the clock: the 205 has been handled and the end of the session is due,
    // but its 0.2 s have not passed. Advancing here would end the first session before the second
    // login.
    ASSERT_TRUE(waitFor([] {
        return !net().requestLog().empty() && platform::NetworkActivity::count() == 0 && !runUntilIdle();
    }));
    ASSERT_TRUE(KLAuth::isLoggedIn()) << "not ended before its time";
    const std::size_t toastsBefore = toasts().size();
    logInAnotherUser();
    // Now the delayed end comes due. It was set up for user 1001's session and finds user 2002's,
    // so it must do nothing.
    advance(0.2);
    runUntilIdle();
    expectTheSecondUserKept(toastsBefore);
}

TEST_F(ServerRoadTest, OnlyTheDataControlLayerSignsTheCallersReservedKeys) {
    // Two reserved keys with values the clients would not choose themselves, so that signing them
    // or dropping them gives different signatures.
    const ValueDictionary params{{"x", "1"}, {"token", "the caller's"}, {"ts", "1999"}};
    // The key is derived from the current time string, so the signatures computed here match the
    // sent ones only while the clock stands still.
    const std::string vkey = RequestUtils::getVKey(RequestUtils::getPram(RequestUtils::getTimeString()));
    // What remains of the parameters once the reserved keys are dropped.
    ValueDictionary own{{"x", "1"}};
    const std::string dropped = *ToolHelper::signature(&own, vkey, 50);
    const std::string signedAsGiven = *ToolHelper::signature(&params, vkey, 50);
    // If the two were equal, the comparisons below could not tell the roads apart.
    ASSERT_NE(dropped, signedAsGiven);

    KLPhpClient::request("/Sign/php", params, nullptr);
    HttpManager::sharedHttpManager()->httpRequestWithURL("V3/Sign/http", params, nullptr, nullptr);
    auto render = alloc<DataControlRender>()->initWithName(peer.url("/V3/Sign/data"));
    render->setRequestParameters(params);
    NSNotificationCenter::defaultCenter()->postNotificationName(DATA_CONTROL_SEN_NOTIFICATION, render);
    const std::pair<const char*, std::string> expected[] = {
        {"/V3/Sign/php", dropped}, {"/V3/Sign/http", dropped}, {"/V3/Sign/data", signedAsGiven}};
    for (const auto& [path, sig] : expected) {
        ASSERT_TRUE(waitFor([&] { return !peer.requestsTo(path).empty(); })) << path;
        // The caller's "1999" counts in the data-control signature, yet the time sent is the
        // client's own on every road.
        ValueDictionary sent = form(peer.requestsTo(path)[0]);
        EXPECT_EQ(sent["sig"], Value(sig)) << path;
        EXPECT_EQ(sent["ts"], Value(RequestUtils::getTimeString())) << path;  // replaced after signing
        EXPECT_FALSE(sent.contains("token")) << path;                         // nobody is logged in
    }
    // Lets replies that have already come in be handled before the test ends.
    runUntilIdle();
}

}  // namespace
