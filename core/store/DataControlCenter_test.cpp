/*
 * Exercises the dispatcher from end to end: a descriptor is posted, a test server or scripted
 * rules answer, and the tests check what came back to the caller, what reached the server and what
 * the cache holds. The main fixture starts the dispatcher and records a copy of the descriptor's
 * state at each delivery, since the same object is changed between answers. A second fixture
 * starts no dispatcher, to check the report about undispatched requests. The last tests cover the
 * descriptor's initial values and its URL helpers. Background work is drained before results are
 * counted, so a late or surplus answer fails a test.
 */
#include "core/store/DataControlCenter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "core/api/ApiTestFixture_test.h"
#include "core/api/ErrorEntity.h"
#include "core/api/RepeatedRequests.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/store/CacheDataDao.h"
#include "core/store/CacheDataEntity.h"
#include "core/store/DataBaseManager.h"
#include "core/store/DataControlRender.h"
#include "core/store/UserInfoEntity+Activity.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/model/JSONModel.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/services/device/Reachability.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/NotificationRecorder.h"

// A reply record: "name" is required.
class DataControlTestReply : public JSONModel {
public:
    std::string name;
    std::int32_t count = 0;
    // Only "name" is required, so a reply without it cannot become a record; the failure table
    // relies on this for code 104.
    static bool propertyIsOptional(std::string_view property) { return property != "name"; }
    KL_MODEL_DECLARE(DataControlTestReply)
};
KL_MODEL_DEFINE(DataControlTestReply, KL_FIELD(name), KL_FIELD(count))

namespace {

constexpr const char* kDb = "tamu.sqlite";
constexpr const char* kAnswer = "data_control_answer";

// What the caller saw each time the descriptor came back.
struct Delivery {
    // Values are copied out at delivery time. Keeping the descriptor instead would show only its
    // last state, as a cache-first request delivers the same object twice.
    std::int32_t mode;
    bool success;
    Value value;
    std::int32_t errorCode;
    std::string errorMessage;
    bool networkStatus;
};

// Records the answers posted under kAnswer and offers helpers to build descriptors and to write
// and read cache rows without going through the dispatcher.
class DataControlTest : public kelotest::ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        // Must come before any post, or the descriptor would only be reported as undispatched.
        center = DataControlCenter::sharedConstantWithDBName(kDb);
        token = NSNotificationCenter::defaultCenter()->addObserverForName(
            kAnswer, nullptr, nullptr, [this](const std::shared_ptr<NSNotification>& n) {
                auto r = std::dynamic_pointer_cast<DataControlRender>(n->object());
                // A failed ASSERT here leaves only this block; the test notices through the
                // delivery that was not recorded.
                ASSERT_TRUE(r);
                // Holds for cached answers too, although the row is read on a background thread.
                EXPECT_TRUE(NSThread::isMainThread());
                deliveries.push_back({r->viewRespondModal(), r->isResponseSuccess(), r->requestedValue(),
                                      r->errorInfo() ? r->errorInfo()->code() : 0,
                                      r->errorInfo() ? r->errorInfo()->message().value_or("") : "",
                                      r->networkStatus()});
            });
    }
    void TearDown() override {
        // The block captures this fixture, so it must not outlive it in the shared notification
        // center.
        NSNotificationCenter::defaultCenter()->removeObserver(token.get());
        // Some tests switch the network off; the next test must not inherit that.
        platform::setNetworkReachable(true);
        ApiTest::TearDown();
    }

    // Builds a descriptor for the test server. The mode chooses the path through the dispatcher,
    // and the model class says what a successful reply is parsed into.
    std::shared_ptr<DataControlRender> render(const std::string& path, std::int32_t mode,
                                              HttpModelClass cls = HttpModelClass::of<DataControlTestReply>()) {
        auto r = alloc<DataControlRender>()->initWithName(peer.url(path));
        r->setNotificationName(std::string(kAnswer));
        // This string is the cache key. It differs from the request's own address, so tests look
        // rows up by requestURLType.
        r->setRequestURLType(peer.url(path) + "?page=1");
        // The space and the ampersand check that the form body is encoded: sent raw, "a b&c" would
        // split into two fields.
        r->setRequestParameters(ValueDictionary{{"page", 1}, {"note", "a b&c"}});
        r->setViewRequestModal(mode);
        r->setModelClass(std::move(cls));
        return r;
    }
    static void send(const std::shared_ptr<DataControlRender>& r) {
        NSNotificationCenter::defaultCenter()->postNotificationName(DATA_CONTROL_SEN_NOTIFICATION, r);
    }
    // Waits until the caller was answered `count` times and the layer's background work is done.
    bool answered(std::size_t count) {
        bool ok = waitFor([&] { return deliveries.size() >= count; });
        runUntilIdle();
        // Equality after draining, not "at least": with count 1, a second answer that arrives
        // while the work runs out makes this false.
        return ok && deliveries.size() == count;
    }
    // Seeds a row directly through DataBaseManager, stamped with the current time unless `stamped`
    // is false.
    static void cache(const std::string& key, const Value& value, bool stamped = true) {
        auto r = alloc<DataControlRender>()->initWithName(key);
        r->setRequestURLType(key);
        r->setRequestedValue(value);
        r->setSaveCache(stamped);
        // A failure here is recorded but ends only this helper; the calling test goes on.
        ASSERT_TRUE(DataBaseManager::saveCacheData(*r, kDb));
    }
    static Value cached(const std::string& key) {
        auto row = CacheDataDao::getCacheDataWithKey(key, kDb);
        // A missing row reads as nil, so a test that expects nothing cached needs no separate
        // lookup.
        return row ? NSKeyedUnarchiver::unarchiveObjectWithData(row->requestedCacheData()) : Value();
    }
    static std::string nameOf(const Value& value) {
        auto reply = value.object<DataControlTestReply>();
        return reply ? reply->name : "<none>";
    }

    std::shared_ptr<DataControlCenter> center;
    std::shared_ptr<NSObject> token;
    std::vector<Delivery> deliveries;
};

TEST_F(DataControlTest, ServerOnlyRequestIsSignedAndAnsweredOnceWithTheParsedRecord) {
    peer.answer("/V3/Ride/list", 200, R"({"code":0,"name":"fresh","count":3})");
    auto r = render("/V3/Ride/list", DataControlRender::RequestServerOnly);
    send(r);
    // One answer only: server-only requests have no cached step before the reply.
    ASSERT_TRUE(answered(1));

    EXPECT_EQ(deliveries[0].mode, DataControlRender::RespondServer);
    EXPECT_TRUE(deliveries[0].success);
    EXPECT_EQ(nameOf(deliveries[0].value), "fresh");
    auto requests = peer.requestsTo("/V3/Ride/list");
    ASSERT_EQ(requests.size(), 1u);
    ValueDictionary sent = form(requests[0]);
    // The parameter went in as the number 1; it is compared as text because form fields are text.
    EXPECT_EQ(sent["page"].stringValue(), "1");
    EXPECT_EQ(sent["note"], Value("a b&c"));
    for (const char* key : {"sig", "ts", "vkey", "actid", "version", "mobiletype"}) EXPECT_TRUE(sent.contains(key)) << key;
    // The client information goes with it, as with every API request.
    ASSERT_TRUE(requests[0].header("klcinfo"));
    EXPECT_FALSE(requests[0].header("klcinfo")->empty());
    EXPECT_EQ(sent["ts"], (*r->requestParameters())["ts"]);  // the layer completed the caller's dictionary
    // Server-only without a cache update stores nothing.
    EXPECT_TRUE(cached(*r->requestURLType()).isNil());
}

TEST_F(DataControlTest, SuccessWithoutModelClassGivesNilAndCachesNothing) {
    peer.answer("/V3/Ride/list", 200, R"({"code":0,"name":"ignored"})");
    auto r = render("/V3/Ride/list", DataControlRender::RequestCacheFirst, HttpModelClass());
    send(r);
    // Two answers even with an empty cache: the cache step reports first, without a value, and the
    // server's reply follows.
    ASSERT_TRUE(answered(2));
    EXPECT_EQ(deliveries[0].mode, DataControlRender::RespondCachedThenServer);
    EXPECT_TRUE(deliveries[1].success);
    EXPECT_TRUE(deliveries[1].value.isNil());
    // A success with neither a value nor a replacement never reaches the storing step, so no row
    // is written, not even an empty one.
    EXPECT_EQ(CacheDataDao::getCacheDataWithKey(*r->requestURLType(), kDb), nullptr);
}

TEST_F(DataControlTest, CacheFirstWithoutARowAsksTheServerAndStoresTheReply) {
    peer.answer("/V3/Ride/list", 200, R"({"code":0,"name":"from server"})");
    auto r = render("/V3/Ride/list", DataControlRender::RequestCacheFirst);
    send(r);
    ASSERT_TRUE(answered(2));
    EXPECT_EQ(deliveries[0].mode, DataControlRender::RespondCachedThenServer);
    // The first answer still comes when no row exists; the nil value tells the caller that only
    // the server can help.
    EXPECT_TRUE(deliveries[0].value.isNil());
    EXPECT_EQ(deliveries[1].mode, DataControlRender::RespondServer);
    EXPECT_EQ(nameOf(deliveries[1].value), "from server");
    // The row is written on its own thread after the answer is queued. It can be read here because
    // answered() has drained that work.
    EXPECT_EQ(nameOf(cached(*r->requestURLType())), "from server");
}

TEST_F(DataControlTest, CacheFirstWithAStaleRowGivesItThenTheServersAnswer) {
    peer.answer("/V3/Ride/list", 200, R"({"code":0,"name":"new"})");
    auto r = render("/V3/Ride/list", DataControlRender::RequestCacheFirst);
    auto old = alloc<DataControlTestReply>();
    old->name = "old";
    // Stamped now, so only the valid time of zero makes this row stale.
    cache(*r->requestURLType(), Value(old));
    send(r);  // cacheValidTime 0: never fresh
    ASSERT_TRUE(answered(2));
    EXPECT_EQ(deliveries[0].mode, DataControlRender::RespondCachedThenServer);
    EXPECT_EQ(nameOf(deliveries[0].value), "old");
    EXPECT_EQ(deliveries[1].mode, DataControlRender::RespondServer);
    EXPECT_EQ(nameOf(deliveries[1].value), "new");
}

TEST_F(DataControlTest, FreshnessEndsAfterTheValidTimeAndAFreshRowSkipsTheServer) {
    struct Case {
        double waited;
        bool fresh;
    };
    // A valid time of 10 seconds allows 10,000,000 microseconds. Waiting 10 seconds lands exactly
    // on the limit, which still counts as fresh; 10.5 seconds gives 10,500,000 and is stale.
    for (const Case& c : {Case{0, true}, Case{10, true}, Case{10.5, false}}) {
        SCOPED_TRACE(c.waited);
        // The rounds share one fixture, so the answers of the round before must go first.
        deliveries.clear();
        peer.answer("/V3/Fresh", 200, R"({"code":0,"name":"server"})");
        auto r = render("/V3/Fresh", DataControlRender::RequestCacheFirst);
        r->setCacheValidTime(10);
        auto kept = alloc<DataControlTestReply>();
        kept->name = "kept";
        // Stored before the clock is moved, so the row's age when it is read is the time waited.
        cache(*r->requestURLType(), Value(kept));
        // The test server keeps its requests over the rounds, so the check below uses the
        // difference: 0 more for a fresh row, 1 more for a stale one.
        const std::size_t before = peer.requestsTo("/V3/Fresh").size();
        platform::VirtualClock::setWallTime(NSDate::date().dateByAddingTimeInterval(c.waited));
        send(r);
        ASSERT_TRUE(answered(c.fresh ? 1 : 2));
        EXPECT_EQ(deliveries[0].mode, c.fresh ? DataControlRender::RespondCachedFinal
                                               : DataControlRender::RespondCachedThenServer);
        // Both outcomes show the cached value first; they differ in the mode and in whether a
        // server answer follows.
        EXPECT_EQ(nameOf(deliveries[0].value), "kept");
        EXPECT_TRUE(deliveries[0].networkStatus);
        EXPECT_EQ(peer.requestsTo("/V3/Fresh").size(), before + (c.fresh ? 0 : 1));
    }
}

TEST_F(DataControlTest, FreshRowWhileOfflineIsFinalWithTheNetworkError) {
    auto r = render("/V3/Fresh", DataControlRender::RequestCacheFirst);
    r->setCacheValidTime(60);
    // A plain string serves as well as a record: a cached value comes back as it was archived and
    // does not pass through the model class.
    cache(*r->requestURLType(), Value("kept"));
    platform::setNetworkReachable(false);
    send(r);
    // One answer carries both the value and the error; the final mode keeps the server step from
    // adding an offline failure of its own.
    ASSERT_TRUE(answered(1));
    EXPECT_EQ(deliveries[0].mode, DataControlRender::RespondCachedFinal);
    EXPECT_EQ(deliveries[0].value, Value("kept"));
    // The dispatcher clears this flag only for a fresh row read offline; the stale and server-only
    // paths give the error alone.
    EXPECT_FALSE(deliveries[0].networkStatus);
    EXPECT_EQ(deliveries[0].errorCode, 101);
    EXPECT_EQ(deliveries[0].errorMessage, "网络不给力哦");
}

TEST_F(DataControlTest, ServerOnlyWhileOfflineFailsWithoutARequest) {
    platform::setNetworkReachable(false);
    send(render("/V3/Ride/list", DataControlRender::RequestServerOnly));
    ASSERT_TRUE(answered(1));
    EXPECT_EQ(deliveries[0].mode, DataControlRender::RespondServer);
    EXPECT_FALSE(deliveries[0].success);
    EXPECT_EQ(deliveries[0].errorCode, 101);
    EXPECT_EQ(deliveries[0].errorMessage, "网络不给力哦");
    // The network is checked before the request is handed on, so nothing reaches the test server.
    EXPECT_EQ(peer.requestCount(), 0u);
}

TEST_F(DataControlTest, ReplyWithCode205EndsTheSessionAndTellsTheCallerNothing) {
    KLAuth::saveSession("1001", "tok");
    peer.answer("/V3/Ride/list", 200, R"({"code":205,"message":"账号已在别处登录"})");
    send(render("/V3/Ride/list", DataControlRender::RequestServerOnly));
    // No answer is expected, so there is no delivery to wait for; the end of the session is the
    // visible sign that the reply was handled.
    ASSERT_TRUE(waitFor([] { return !KLAuth::isLoggedIn(); }));
    runUntilIdle();
    // Checked only after draining, since an answer could otherwise still be queued.
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(toasts(), (std::vector<std::string>{"账号已在别处登录"}));
    EXPECT_EQ(pops, (std::vector<bool>{false}));
}

TEST_F(DataControlTest, ServerOnlySuccessUpdatesTheCachedRowWhenAsked) {
    peer.answer("/V3/Ride/list", 200, R"({"code":0,"name":"reply"})");
    auto r = render("/V3/Ride/list", DataControlRender::RequestServerOnly);
    cache(*r->requestURLType(), Value("before"));
    // Remembered before the clock moves, to compare with the stamp after the update.
    const auto stamp = CacheDataDao::getCacheDataWithKey(*r->requestURLType(), kDb)->savedTime();
    // Thirty seconds pass so that a newly made stamp would differ from the kept one.
    advance(30);
    // Any non-zero value asks a server-only request to update the cache; without it the row would
    // stay "before".
    r->setPushedCacheOperation(1);
    r->setUpdateDataSouce(Value("replacement"));
    send(r);
    ASSERT_TRUE(answered(1));
    // The row holds the descriptor's replacement and not the parsed reply "reply".
    EXPECT_EQ(cached(*r->requestURLType()), Value("replacement"));
    // Keeping the old stamp means that an update does not prolong the row's freshness.
    EXPECT_EQ(CacheDataDao::getCacheDataWithKey(*r->requestURLType(), kDb)->savedTime(), stamp);
}

TEST_F(DataControlTest, AnUnreadableCacheIsSkippedAndTheServerAnswers) {
    peer.answer("/V3/Ride/list", 200, R"({"code":0,"name":"server"})");
    const std::string path = CacheDataDao::getDBFilePath(kDb);
    std::filesystem::remove(path);
    // The fixture has already started the dispatcher, so its version check is past and will not
    // repair the file; both the read and the later write meet the directory.
    std::filesystem::create_directories(path);  // no database can open here
    send(render("/V3/Ride/list", DataControlRender::RequestCacheFirst));
    // The failed read still yields the first, empty answer, and the failed write after the reply
    // does not change the second.
    ASSERT_TRUE(answered(2));
    EXPECT_TRUE(deliveries[0].value.isNil());
    EXPECT_EQ(nameOf(deliveries[1].value), "server");
}

TEST_F(DataControlTest, ReplyFailuresBecomeTheLayersCodes) {
    struct Case {
        const char* name;
        std::function<void(platform::ScriptedRule&)> script;
        std::int32_t code;
        const char* message;
    };
    // A code and message sent by the server are passed on unchanged; other failures get the
    // layer's own. Code 102 comes with two messages: one for JSON that is empty or no object,
    // another for replies refused before that, such as a wrong content type or status. The last
    // case answers after 61 seconds, past the descriptor's initial time-out of 60.
    const std::vector<Case> cases = {
        {"server code", [](auto& rule) { rule.reply(200, R"({"code":3,"message":"座位已满"})").header("Content-Type", "text/html"); }, 3, "座位已满"},
        {"empty reply", [](auto& rule) { rule.reply(200, "").header("Content-Type", "text/html"); }, 102, "服务异常，请稍后重试"},
        {"a list, no object", [](auto& rule) { rule.reply(200, "[1,2]").header("Content-Type", "text/html"); }, 102, "服务异常，请稍后重试"},
        {"record cannot be made", [](auto& rule) { rule.reply(200, R"({"code":0,"count":1})").header("Content-Type", "text/html"); }, 104, "服务器异常"},
        {"not JSON", [](auto& rule) { rule.reply(200, "<html>").header("Content-Type", "text/html"); }, 102, "服务器走神了，再试一次吧"},
        {"not text/html", [](auto& rule) { rule.reply(200, R"({"code":0,"name":"x"})").header("Content-Type", "application/json"); }, 102, "服务器走神了，再试一次吧"},
        {"server error", [](auto& rule) { rule.reply(500, "{}").header("Content-Type", "text/html"); }, 102, "服务器走神了，再试一次吧"},
        {"not connected", [](auto& rule) { rule.fail(NSURLErrorNotConnectedToInternet); }, 101, "网络不给力哦"},
        {"host refuses", [](auto& rule) { rule.fail(NSURLErrorCannotConnectToHost); }, 101, "网络不给力哦"},
        {"timed out", [](auto& rule) { rule.reply(200, "{}").after(61); }, 103, "网络不给力哦"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        deliveries.clear();
        // Rules left from the case before would still answer the same path.
        scripted().reset();
        scripted().install();
        c.script(scripted().on("POST", "/V3/Scripted"));
        send(render("/V3/Scripted", DataControlRender::RequestServerOnly));
        // Needed by the time-out case alone, where it passes the limit of 60 seconds; the other
        // cases have their result without it.
        advance(61);
        ASSERT_TRUE(answered(1));
        EXPECT_FALSE(deliveries[0].success);
        EXPECT_EQ(deliveries[0].mode, DataControlRender::RespondServer);
        EXPECT_EQ(deliveries[0].errorCode, c.code);
        EXPECT_EQ(deliveries[0].errorMessage, c.message);
    }
}

TEST_F(DataControlTest, TimeOutIsTheDescriptorsOwn) {
    scripted().install();
    // The reply would be a success after 8 seconds, so the error can only come from the time-out.
    scripted().on("POST", "/V3/Scripted").reply(200, R"({"code":0,"name":"late"})").header("Content-Type", "text/html").after(8);
    auto r = render("/V3/Scripted", DataControlRender::RequestServerOnly);
    r->setTimeout(5);
    send(r);
    // Six seconds lie past the descriptor's 5 but before the reply at 8, and far below the initial
    // 60.
    advance(6);
    ASSERT_TRUE(answered(1));
    EXPECT_EQ(deliveries[0].errorCode, 103);
}

TEST_F(DataControlTest, ModesOtherThanServerOrCacheDoNothing) {
    // 7 is neither of the two modes the dispatcher handles, so its switch falls through to the
    // default.
    send(render("/V3/Ride/list", 7));
    // With no answer to wait for, draining is what makes the empty result meaningful.
    runUntilIdle();
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(peer.requestCount(), 0u);
}

TEST_F(DataControlTest, ActivityReportGoesThroughTheLayerForAUserWithACid) {
    UserInfoEntity_Activity::refreshActivityTime();  // nobody: nothing sent
    runUntilIdle();
    EXPECT_EQ(peer.requestCount(), 0u);

    auto user = alloc<UserInfoEntity>();
    user->cid = "1001";
    user->token = "tok";
    user->role = 2;
    // The report needs a user with a cid; the call above had none and sent nothing.
    GlobalObj::setUserInfoEntity(user);
    KLAuth::saveSession("1001", "tok");
    kelotest::NotificationRecorder reported("661517");
    UserInfoEntity_Activity::refreshActivityTime();
    // The recorder listens for the report's own notification name, so the fixture's deliveries
    // stay empty here.
    ASSERT_TRUE(waitFor([&] { return reported.count() == 1; }));
    auto requests = peer.requestsTo("/V3/User/lastActiveUserInfo");
    ASSERT_EQ(requests.size(), 1u);
    ValueDictionary sent = form(requests[0]);
    EXPECT_EQ(sent["cid"], Value("1001"));
    EXPECT_EQ(sent["token"], Value("tok"));
    EXPECT_EQ(sent["role"].stringValue(), "2");
    auto r = std::dynamic_pointer_cast<DataControlRender>(reported.last()->object());
    EXPECT_EQ(r->viewRespondModal(), DataControlRender::RespondServer);
    EXPECT_FALSE(r->saveCache());
}

// A request keeps the origin it was posted from (RequestOrigin.h), also when the server is asked
// after the cache was read on another thread: from a background origin it waits while its kind's
// place is taken, and goes once it is free; the user's own, or one of another kind, goes at once.
TEST_F(DataControlTest, ARequestKeepsTheOriginItWasPostedFrom) {
    using RepeatedRequests::Kind;
    peer.answer("/V3/Ride/list", 200, R"({"code":0,"name":"fresh","count":3})");
    struct Case {
        // The Refresh place is taken in every round. Only a request of that kind has to wait; no
        // origin stands for the user's own request, and Report has a place of its own.
        std::int32_t mode;
        std::optional<Kind> origin;
        bool waits;
    } cases[] = {
        {DataControlRender::RequestServerOnly, Kind::Refresh, true},
        {DataControlRender::RequestCacheFirst, Kind::Refresh, true},
        {DataControlRender::RequestServerOnly, std::nullopt, false},
        {DataControlRender::RequestCacheFirst, std::nullopt, false},
        {DataControlRender::RequestCacheFirst, Kind::Report, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", origin " << (c.origin ? static_cast<int>(*c.origin) : -1));
        RepeatedRequests::Place taken;
        // Moving the place into `taken` holds it past the callback; dropping it would free the
        // slot at once.
        RepeatedRequests::admit({.kind = Kind::Refresh, .start = [&taken](RepeatedRequests::Place place) { taken = std::move(place); }});
        ASSERT_EQ(RepeatedRequests::running(Kind::Refresh), 1u);
        const std::size_t before = peer.requestsTo("/V3/Ride/list").size();
        {
            // The origin applies to this block only. A cache-first request reaches the server step
            // after the block has ended, so it can wait as Refresh only if the descriptor carried
            // the origin along.
            const RepeatedRequests::Background from(c.origin);
            send(render("/V3/Ride/list", c.mode));
        }
        if (c.waits) {
            ASSERT_TRUE(waitFor([] { return RepeatedRequests::waiting(Kind::Refresh) == 1; }));
            // The request is counted as waiting and has not been sent, which shows that it was
            // held back and not merely slow.
            EXPECT_EQ(peer.requestsTo("/V3/Ride/list").size(), before);
        }
        // Frees the place, which lets a waiting request start.
        taken.reset();
        ASSERT_TRUE(waitFor([&] { return peer.requestsTo("/V3/Ride/list").size() == before + 1; }));
        // The next round expects exactly one running Refresh, so everything from this one must
        // have finished.
        ASSERT_TRUE(waitFor([] { return RepeatedRequests::running() == 0; }));
        runUntilIdle();
        deliveries.clear();
    }
}

// A separate fixture because DataControlTest starts the dispatcher in its SetUp, and the report is
// made only while none exists.
class DataControlWithoutLayerTest : public kelotest::ApiTest {};

TEST_F(DataControlWithoutLayerTest, ARequestNobodyDispatchesIsALoggedProblem) {
    kelotest::ExpectProblem noLayer("with no data-control layer started", 1);
    std::vector<std::string> problems;
    // Puts the earlier handler back even when an ASSERT leaves the test early. It is declared
    // after `problems`, so it is destroyed first and the handler never refers to a vector that is
    // gone.
    struct Restore {
        platform::ProblemHandler previous;
        ~Restore() { platform::setProblemHandler(std::move(previous)); }
    } restore{platform::setProblemHandler([&](std::string_view text) { problems.emplace_back(text); })};

    auto r = alloc<DataControlRender>()->initWithName(peer.url("/V3/User/lastActiveUserInfo"));
    NSNotificationCenter::defaultCenter()->postNotificationName(DATA_CONTROL_SEN_NOTIFICATION, r);
    runUntilIdle();
    ASSERT_EQ(problems.size(), 1u);
    // The report names the request, so the log shows which one was lost.
    EXPECT_NE(problems[0].find(peer.url("/V3/User/lastActiveUserInfo")), std::string::npos) << problems[0];
    EXPECT_EQ(peer.requestCount(), 0u);

    // Once the layer is started it sends the request and nothing more is reported.
    DataControlCenter::sharedConstantWithDBName(kDb);
    // The same descriptor is posted again. It has no notification name, so no answer can be
    // observed and the test watches the server instead.
    NSNotificationCenter::defaultCenter()->postNotificationName(DATA_CONTROL_SEN_NOTIFICATION, r);
    ASSERT_TRUE(waitFor([&] { return peer.requestCount() == 1; }));
    // Lets the load finish before the test ends and checks that its reply raises no further
    // problem.
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_EQ(problems.size(), 1u);
}

TEST(DataControlRenderTest, InitialValuesAndUrlHelpers) {
    auto r = alloc<DataControlRender>()->initWithName("http://h/a");
    EXPECT_EQ(r->requestName(), "http://h/a");
    // Unset means no answer is posted; a caller that wants one must set it.
    EXPECT_FALSE(r->notificationName());
    // Zero makes cached rows never fresh, so by default a cache-first request also asks the
    // server.
    EXPECT_EQ(r->cacheValidTime(), 0.0f);
    EXPECT_EQ(r->viewRequestModal(), 0);
    EXPECT_TRUE(r->saveCache());
    EXPECT_FALSE(r->clearCache());
    EXPECT_FALSE(r->modelClass());
    EXPECT_TRUE(r->networkStatus());
    // In seconds; the time-out case in the failure table passes it with a reply after 61.
    EXPECT_EQ(r->timeout(), 60);

    EXPECT_EQ(DataControlRender::generateGetURLWithOriginalURL("http://h/a", {}), "http://h/a");
    // Parameters keep the order they were given in, b before a, and values are joined as they are:
    // the space in "x y" is not encoded.
    EXPECT_EQ(DataControlRender::generateGetURLWithOriginalURL("http://h/a", {{"b", 2}, {"a", "x y"}}),
              "http://h/a?b=2&a=x y");
    // The space becomes %20 and not a plus sign, é is encoded as its two UTF-8 bytes C3 A9, and ~
    // stays as it is.
    EXPECT_EQ(DataControlRender::URLEncodedString("a b=c&d/é~"), "a%20b%3Dc%26d%2F%C3%A9~");
}

}  // namespace
