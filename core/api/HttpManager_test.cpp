/*
 * Drives the signed request client end to end against a local peer or a scripted transport, and
 * also checks the typed JSON reads and the API client's own reply cache. The usual test gives a
 * path an answer, sends a request through the shared manager, waits until one of its blocks has
 * filled a Result, and compares the model, the entity or the error, often with what the peer
 * received. Expiry and time-outs are reached by moving the fixture's clock with advance(). Session
 * and cache files carry over from one request to the next, so the order of steps inside a test
 * matters.
 */
#include "core/api/ApiTestFixture_test.h"

#include "core/api/HttpClient.h"
#include "core/api/HttpManager.h"
#include "core/api/JsonUtils.h"
#include "core/api/KLCahedPhpClient.h"
#include "core/api/KLHttpClient.h"
#include "core/api/ReceivedTexts.h"
#include "core/api/ToolHelper.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/net/HTTPResponseSerializer.h"
#include "platform/foundation/net/NetworkActivity.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPath.h"
#include "tests/support/Fixtures.h"

namespace {

using kelotest::ApiTest;

// A record that needs its "price".
class PriceModel : public NSObject {
public:
    double price = 0;
};

// Maps only a reply whose "price" is a number. A missing price or one sent as text gives nullptr,
// which the manager reports as a mapping failure; the tests use this to provoke one.
HttpModelClass priceClass() {
    return HttpModelClass("PriceModel", [](const Json& reply, NSErrorPtr*) -> std::shared_ptr<NSObject> {
        const Json* price = platform::jsonMember(reply, "price");
        if (!price || !price->is_number()) return nullptr;
        auto model = alloc<PriceModel>();
        model->price = platform::doubleValue(*price);
        return model;
    });
}

// What a request came to. Either block sets `done`, which the waits look at; `succeeded` tells
// which of the two ran, not whether the reply's code was 0.
struct Result {
    bool done = false;
    bool succeeded = false;
    std::shared_ptr<NSObject> model;
    ErrorEntityPtr entity;
    NSErrorPtr error;
};

// The block writes through a reference, so the Result has to outlive the request. The helpers
// below therefore wait for `done` before they return.
HttpManager::Success succeed(Result& r) {
    return [&r](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& entity) {
        r = {true, true, model, entity, nullptr};
    };
}

HttpManager::Failure fail(Result& r) {
    return [&r](const HTTPRequestOperationPtr&, const NSErrorPtr& error) { r = {true, false, nullptr, nullptr, error}; };
}

class HttpManagerTest : public ApiTest {
protected:
    // Sends without the cache and waits for the outcome. The default class needs a price, so a
    // test whose reply has none passes an empty HttpModelClass or expects a failure.
    Result plain(const std::string& path, ValueDictionary params = {}, const HttpModelClass& cls = priceClass()) {
        Result r;
        HttpManager::sharedHttpManager()->httpRequestWithURL(path, std::move(params), succeed(r), fail(r), cls);
        EXPECT_TRUE(waitFor([&] { return r.done; })) << path;
        return r;
    }
    // A cached request; `sent` tells whether it went to the peer.
    Result cached(const std::string& path, ValueDictionary params, std::int32_t maxAge, bool& sent,
                  const HttpModelClass& cls = priceClass()) {
        Result r;
        auto operation = HttpManager::sharedHttpManager()->httpRequestWithURL(path, std::move(params), true, maxAge,
                                                                              succeed(r), fail(r), cls);
        // The manager returns no operation when a stored reply answered, so the null pointer is
        // the sign that nothing was sent.
        sent = operation != nullptr;
        if (sent) EXPECT_TRUE(waitFor([&] { return r.done; })) << path;
        else EXPECT_TRUE(r.done);  // answered before the call returned
        return r;
    }
    static double priceOf(const Result& r) {
        auto model = std::dynamic_pointer_cast<PriceModel>(r.model);
        // -1 stands for "no such model", a price no reply in these tests carries, so a missing
        // model cannot pass for a real one.
        return model ? model->price : -1;
    }
};

TEST_F(HttpManagerTest, SignedPostMappedOntoTheModel) {
    KLAuth::saveSession("1001", "tok-1001");
    peer.answer("/V3/BookingPassenger/requestPriceRange", 200, R"({"code":0,"message":"ok","price":23.5})");
    // The caller's own "token" is there to be overruled: the body must carry the session's token
    // instead.
    Result r = plain("V3/BookingPassenger/requestPriceRange", {{"type", 1}, {"token", "caller"}});
    ASSERT_TRUE(r.succeeded);
    EXPECT_EQ(priceOf(r), 23.5);
    EXPECT_EQ(r.entity->code(), 0);
    EXPECT_EQ(r.entity->message(), "ok");

    auto sent = peer.requestsTo("/V3/BookingPassenger/requestPriceRange");
    ASSERT_EQ(sent.size(), 1u);
    ValueDictionary body = form(sent[0]);
    EXPECT_EQ(body["token"], Value("tok-1001"));
    EXPECT_EQ(body["vkey"], Value("24EE4F2215040277C14BA581E474EDA2"));
    // The expected signature is worked out afresh over the caller's parameters without "token". If
    // the token entered the signature, or "type" were left out of it, the two would differ.
    ValueDictionary signedPart{{"type", 1}};
    EXPECT_EQ(body["sig"], Value(*ToolHelper::signature(&signedPart, std::string("24EE4F2215040277C14BA581E474EDA2"), 50)));
    EXPECT_EQ(clientInfo(sent[0])["identifier"], "com.kelorusomi.kelo");
}

TEST_F(HttpManagerTest, ReplyCodesAndMappingFailure) {
    struct Case {
        const char* body;
        bool succeeded;
        std::int32_t code;
        // Empty for the row that fails, where the loop compares the fixed service-failure text
        // instead.
        std::optional<std::string> message;
    } cases[] = {
        {R"({"code":3,"message":"没有座位了"})", true, 3, "没有座位了"},
        {R"({"code":"3","message":"没有座位了"})", true, 3, "没有座位了"},
        {R"({"message":"ok","price":1})", true, 0, "ok"},  // no code counts as 0
        {R"({"code":0,"message":"ok"})", false, 102, std::nullopt},  // does not map: a failure
    };
    int index = 0;
    for (const Case& c : cases) {
        // A path of its own for each row, "V3/Codes/0" to "V3/Codes/3", so no answer set for one
        // row can serve another.
        std::string path = "V3/Codes/" + std::to_string(index++);
        peer.answer("/" + path, 200, c.body);
        Result r = plain(path);
        EXPECT_EQ(r.succeeded, c.succeeded) << c.body;
        if (c.succeeded) {
            EXPECT_EQ(r.entity->code(), c.code) << c.body;
            EXPECT_EQ(r.entity->message(), c.message) << c.body;
            // Codes other than 0 still arrive through the success block, but nothing is mapped for
            // them.
            if (c.code != 0) {
                EXPECT_FALSE(r.model);
            }
        } else {
            EXPECT_EQ(r.error->code(), 102);
            EXPECT_EQ(r.error->localizedDescription(), "服务异常，请稍后重试");
        }
    }
    // Without a model class a reply that does not map is simply not mapped.
    peer.answer("/V3/Codes/none", 200, R"({"code":0})");
    // The same body without a price failed above under priceClass(); with no class there is
    // nothing to map, so the success block runs.
    EXPECT_TRUE(plain("V3/Codes/none", {}, HttpModelClass()).succeeded);
}

// A reply's texts are cleaned by their keys wherever it is read, whether the decoding thread
// cleaned them or the main thread had to: the reply a model class sees is the cleaned reply.
TEST_F(HttpManagerTest, AReplysTextsAreCleanedAsTheCleanerCleansThem) {
    // The escapes stand in raw strings, so the JSON parser turns them into characters, not the C++
    // compiler. The texts lie under several keys, inside an object in a list and in nested lists,
    // so the cleaner has to walk the whole tree.
    const std::string body = R"({"code":0,"message":"ok\u0007","list":[{"message":")" + std::string(4100, 'm') +
                             R"(","name":"a\nb)" + std::string(120, 'n') + R"(","content":"x\u202ey"}],)" +
                             R"("note":["p\u0001",["q\u202d"]],"count":3})";
    Json expected = Json::parse(body);
    ReceivedTexts::clean(expected);
    // Guards the test itself: if the cleaner changed nothing in this body, the comparisons below
    // would hold without any cleaning.
    ASSERT_NE(expected, Json::parse(body));
    Json seen;
    // Keeps the reply just as a model class receives it and returns an object, so that the mapping
    // counts as done.
    const HttpModelClass capture("Capture", [&seen](const Json& reply, NSErrorPtr*) -> std::shared_ptr<NSObject> {
        seen = reply;
        return alloc<NSObject>();
    });
    auto serializer = std::dynamic_pointer_cast<JSONResponseSerializer>(
        HttpManager::sharedHttpManager()->requestManager()->responseSerializer());
    ASSERT_TRUE(serializer);
    EXPECT_TRUE(ReceivedTexts::cleansOnRead(*HttpManager::sharedHttpManager()->requestManager()));
    for (const bool onRead : {true, false}) {
        SCOPED_TRACE(onRead ? "cleaned as read" : "cleaned on the main thread");
        // Without the filter the decoding thread leaves the texts alone, and send() has to clean
        // them when the reply reaches its block.
        serializer->setTextFilter(onRead ? &ReceivedTexts::cleanText : nullptr);
        peer.answer("/V3/Texts/clean", 200, body);
        // Cleared for each round, or the second could pass on the reply captured in the first.
        seen = Json();
        ASSERT_TRUE(plain("V3/Texts/clean", {}, capture).succeeded);
        EXPECT_EQ(seen, expected);
    }
    // The serializer belongs to the shared manager, so the filter is put back for whatever uses it
    // next.
    serializer->setTextFilter(&ReceivedTexts::cleanText);
    // The API client's road and a chat body read the same way.
    EXPECT_EQ(KLHttpClient::decodeReply(NSData::fromString(body)), expected);
}

// A reply is read up to an API reply's bound unless its request names a longer one for its path;
// one byte more fails as a transport failure.
TEST_F(HttpManagerTest, AReplyIsBoundedByItsPathsBoundOrTheGeneralOne) {
    // A reply of exactly `length` bytes, of letters that do not compress far (the peer may gzip).
    auto replyOf = [](std::uint64_t length) {
        std::string text = R"({"code":0,"message":"ok","price":2,"pad":")";
        std::uint32_t seed = 7;
        // Stops two bytes short, as the closing quote and brace added below bring the text to
        // exactly `length`.
        while (text.size() < length - 2) {
            // The arithmetic wraps at 32 bits and starts from a fixed seed, so each run yields the
            // same text. First step: 7 * 1664525 + 1013904223 = 1025555898, whose top byte is 61;
            // 61 % 26 = 9 gives 'j'.
            seed = seed * 1664525u + 1013904223u;
            text.push_back(static_cast<char>('a' + (seed >> 24) % 26));
        }
        return text + "\"}";
    };
    constexpr std::uint64_t kGeneral = platform::kAPIReplyMaximumLength;
    constexpr std::uint64_t kLonger = kGeneral + 1024 * 1024;
    // The rows lie on both sides of each bound, which is inclusive: kGeneral bytes are read and
    // kGeneral + 1 are not, unless the request names kLonger, where the same edge appears again at
    // kLonger + 1.
    struct Case {
        std::uint64_t length;
        std::uint64_t bound;  // 0: the general one
        bool read;
    } cases[] = {{kGeneral, 0, true},      {kGeneral + 1, 0, false},     {kGeneral + 1, kLonger, true},
                 {kLonger, kLonger, true}, {kLonger + 1, kLonger, false}};
    for (const Case& c : cases) {
        peer.answer("/V3/Chat/long", 200, replyOf(c.length));
        Result r;
        // The two overloads are called as callers would; the general bound is reached by naming
        // none, not by passing 0.
        if (c.bound > 0)
            HttpManager::sharedHttpManager()->httpRequestWithURL("V3/Chat/long", {}, c.bound, succeed(r), fail(r), priceClass());
        else
            HttpManager::sharedHttpManager()->httpRequestWithURL("V3/Chat/long", {}, succeed(r), fail(r), priceClass());
        ASSERT_TRUE(waitFor([&] { return r.done; })) << c.length;
        EXPECT_EQ(r.succeeded, c.read) << c.length << " bytes, bound " << c.bound;
        if (c.read) {
            EXPECT_EQ(priceOf(r), 2);
        } else {
            EXPECT_EQ(r.error->code(), 102) << c.length;
        }
    }
}

TEST_F(HttpManagerTest, TransportFailureTexts) {
    // The body claims code 0, but the status is judged first and the body's code never counts.
    peer.answer("/V3/Fail/500", 500, R"({"code":0})");
    peer.answer("/V3/Fail/json", 200, R"({"code":0})", "application/json");
    struct Case {
        const char* path;
        long code;
        const char* message;
    } cases[] = {
        {"V3/Fail/500", 102, "服务器走神了，再试一次吧"},
        {"V3/Fail/json", 102, "服务器走神了，再试一次吧"},  // only "text/html" replies are taken
    };
    for (const Case& c : cases) {
        Result r = plain(c.path);
        ASSERT_FALSE(r.succeeded) << c.path;
        EXPECT_EQ(r.error->code(), c.code) << c.path;
        // Code 102 is also that of a mapping failure, and neither body has a price. Only the text
        // shows that the reply was turned down before it was mapped.
        EXPECT_EQ(r.error->domain(), c.message);
        EXPECT_EQ(r.error->localizedDescription(), c.message);
    }
    kelotest::ClosedPort closed;
    // Points the base URL at a port where nothing listens, so the connection itself fails and the
    // code becomes 101 instead of 102.
    KLHttpClient::setHostRecord("127.0.0.1:" + std::to_string(closed.port()), kFixedNow + 3600);
    Result r = plain("V3/Fail/closed");
    EXPECT_EQ(r.error->code(), 101);
    EXPECT_EQ(r.error->localizedDescription(), "网络不给力哦");

    auto manager = HttpManager::sharedHttpManager();
    // The remaining codes are checked on errors made by hand, with no request behind them.
    auto urlError = [](long code) { return NSError::errorWithDomain(NSURLErrorDomain, code); };
    EXPECT_EQ(manager->checkErrorWithError(urlError(NSURLErrorTimedOut))->code(), 103);
    // A time-out shares its text with a failed connection; only the code, 103 against 101, tells
    // them apart.
    EXPECT_EQ(manager->checkErrorWithError(urlError(NSURLErrorTimedOut))->domain(), "网络不给力哦");
    EXPECT_EQ(manager->checkErrorWithError(urlError(NSURLErrorNotConnectedToInternet))->code(), 101);
    EXPECT_EQ(manager->checkErrorWithError(urlError(NSURLErrorNetworkConnectionLost))->code(), 101);
    // The same lost connection as in the line above, yet 102: this method reads the error by
    // another rule than checkErrorWithError.
    EXPECT_EQ(manager->receivedDataFailToParser(urlError(NSURLErrorNetworkConnectionLost))->code(), 102);
    EXPECT_EQ(manager->receivedDataFailToParser(urlError(NSURLErrorTimedOut))->message(), "网络不给力哦");
    // No reply at all is read as a service failure, not as code 0.
    EXPECT_EQ(manager->checkResponseError(std::nullopt)->message(), "服务异常，请稍后重试");
}

TEST_F(HttpManagerTest, TimeOutOfTwentySeconds) {
    // The answer is due after 25 seconds, past the 20 second time-out, and the clock stops at 20.5
    // in between. The request can therefore only have ended by timing out.
    scripted().on("POST", "/V3/Slow").replyJson(200, Json::object()).after(25);
    Result r;
    HttpManager::sharedHttpManager()->httpRequestWithURL("V3/Slow", {}, succeed(r), fail(r));
    advance(20.5);
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.error->code(), 103);
}

// Scripts wait on "api.idle" for the replies of the requests they caused, on both API roads: a
// request counts until its completion has run, whether it was answered, failed or timed out.
TEST_F(HttpManagerTest, RequestsCountInFlightUntilTheirCompletionRan) {
    const auto idle = [] { return platform::runDriverCommand("api.idle", {}); };
    // While requests are pending the command answers with an error, and its text holds the count;
    // once idle the text is in the output.
    const auto said = [](const platform::DriverCommandResult& result) {
        return result.error ? result.error->localizedDescription() : result.output;
    };
    const auto inFlight = [&](const char* count) {
        const auto busy = idle();
        EXPECT_TRUE(busy.pending) << said(busy);
        EXPECT_NE(said(busy).find(std::string(count) + " request(s) in flight"), std::string::npos) << said(busy);
    };
    // The counts below are absolute, so nothing may be pending from before.
    EXPECT_FALSE(idle().pending);

    // Held back until release(), which lets the test decide when the completion runs. The content
    // type is set because the manager takes only "text/html" replies.
    auto& held = scripted().on("POST", "/V3/Held").replyJson(200, Json{{"code", 0}, {"message", "ok"}, {"price", 3}}).header("Content-Type", "text/html").hold();
    scripted().on("POST", "/V3/Broken").fail(NSURLErrorNetworkConnectionLost);
    scripted().on("POST", "/V3/Slow").replyJson(200, Json{{"price", 1}}).after(25);
    auto& plainHeld = scripted().on("POST", "/V3/Plain").reply(200, "{}").hold();
    std::string seenInCompletion;
    Result answered, broken, slow;
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/Held", {},
        [&](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>&, const ErrorEntityPtr&) {
            // Asked from inside the block, where the request must still be counted.
            seenInCompletion = said(idle());
            answered.done = true;
        },
        [&](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            // This text lacks the expected count, so if the held request fails, the check below
            // fails and prints the reason.
            seenInCompletion = "failed: " + (error ? error->localizedDescription() : std::string());
            answered.done = true;
        },
        priceClass());
    HttpManager::sharedHttpManager()->httpRequestWithURL("V3/Broken", {}, succeed(broken), fail(broken), priceClass());
    HttpManager::sharedHttpManager()->httpRequestWithURL("V3/Slow", {}, succeed(slow), fail(slow), priceClass());
    bool plainDone = false;
    // A count that cannot occur here, so a completion that never ran is not mistaken for a result.
    std::size_t plainSeenInCompletion = 99;
    HttpClient::post("http://" + peer.hostAndPort() + "/V3/Plain", std::nullopt, [&](const NSErrorPtr&, const std::optional<NSData>&) {
        plainSeenInCompletion = HttpClient::requestsInFlight();
        plainDone = true;
    });
    // Four requests are out, but this counter knows only HttpClient's own, the one to V3/Plain.
    // The driver command adds up both roads.
    EXPECT_EQ(HttpClient::requestsInFlight(), 1u);
    ASSERT_TRUE(waitFor([&] { return broken.done; }));
    EXPECT_FALSE(broken.succeeded);
    // Held, slow and plain remain: 4 - 1 = 3.
    inFlight("3");

    plainHeld.release();
    ASSERT_TRUE(waitFor([&] { return plainDone; }));
    EXPECT_EQ(plainSeenInCompletion, 1u) << "still counted while its completion runs";
    EXPECT_EQ(HttpClient::requestsInFlight(), 0u);
    held.release();
    ASSERT_TRUE(waitFor([&] { return answered.done; }));
    // The plain request is gone by now, so the held one, still inside its block, and the slow one
    // make 2. Once the block has returned only the slow one is left.
    EXPECT_NE(seenInCompletion.find("2 request(s) in flight"), std::string::npos) << seenInCompletion;
    inFlight("1");

    advance(20.5);  // the slow one times out
    ASSERT_TRUE(slow.done);
    EXPECT_FALSE(slow.succeeded);
    EXPECT_FALSE(idle().pending);
}

// Code 205 on both roads: the message is shown once, the app goes back to the first screen once,
// the session ends, and neither block is called. The roads differ in the delay and in whether the
// way back is animated.
TEST_F(HttpManagerTest, ForcedLogoutShowsTheMessageAndCallsNoBlock) {
    struct Case {
        bool cached;
        double delay;   // after the reply was handled
        bool animated;
    } cases[] = {
        {false, 0.2, true},
        {true, 0, false},  // the cached request: on the next turn of the main queue
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cached ? "cached" : "plain");
        KLAuth::saveSession("1001", "tok-1001");
        const std::string path = c.cached ? "V3/Order/cancelCached" : "V3/Order/cancel";
        peer.answer("/" + path, 200, R"({"code":205,"message":"请重新登录"})");
        std::vector<bool> popped;
        // -1 means the pop never happened, which the later comparison with 0 would catch.
        int activityAtPop = -1;
        onPop = [&](bool animated) {
            popped.push_back(animated);
            activityAtPop = platform::NetworkActivity::count();
        };
        // Toasts add up over both rows, so each row looks only at those shown after this count.
        const std::size_t toastsBefore = toasts().size();
        bool called = false;
        // Takes any arguments, so one lambda serves as the success and as the failure block.
        auto any = [&](auto&&...) { called = true; };
        if (c.cached) HttpManager::sharedHttpManager()->httpRequestWithURL(path, {}, true, 3600, any, any);
        else HttpManager::sharedHttpManager()->httpRequestWithURL(path, {}, any, any);
        ASSERT_TRUE(waitFor([&] { return peer.requestsTo("/" + path).size() == 1; }));
        // The request reaching the peer says nothing of the reply: wait until the manager has
        // handled it (its activity count drops after the reply's blocks ran).
        ASSERT_TRUE(waitFor([] {
            // All three must hold together: no network activity, no background work, and nothing
            // left for the run loop to do.
            return platform::NetworkActivity::count() == 0 && platform::VirtualClock::pendingBackgroundWork() == 0 &&
                   !runUntilIdle();
        }));
        if (c.delay > 0) {
            // Only the plain road has a delay to check. With delay 0 the wait above has already
            // run the logout, so the session is over by this point.
            EXPECT_TRUE(KLAuth::isLoggedIn());  // not before the delay
            advance(c.delay);
        }
        EXPECT_FALSE(KLAuth::isLoggedIn());
        EXPECT_EQ(popped, std::vector<bool>{c.animated});
        EXPECT_EQ(activityAtPop, 0);  // after the reply's handling, not inside it
        auto shown = toasts();
        EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<std::ptrdiff_t>(toastsBefore), shown.end()),
                  std::vector<std::string>{"请重新登录"});
        EXPECT_FALSE(called);
    }
}

TEST_F(HttpManagerTest, ReplyCacheHitExpiryAndOwner) {
    KLAuth::saveSession("1001", "tok-1001");
    const std::string path = "V3/User/getQuickChatList";
    peer.answer("/" + path, 200, R"({"code":0,"price":1})");
    bool sent = false;
    Result first = cached(path, {{"page", 1}}, 3600, sent);
    EXPECT_TRUE(sent);
    EXPECT_EQ(priceOf(first), 1);

    // From here the peer's price differs from the stored one, so the price alone shows where a
    // reply came from.
    peer.answer("/" + path, 200, R"({"code":0,"price":2})");
    // One second short of the limit: 3599 < 3600, so the stored reply still counts.
    advance(3599);
    EXPECT_EQ(priceOf(cached(path, {{"page", 1}}, 3600, sent)), 1);
    EXPECT_FALSE(sent);
    // Other parameters are another entry.
    EXPECT_EQ(priceOf(cached(path, {{"page", 2}}, 3600, sent)), 2);
    EXPECT_TRUE(sent);

    // Another account never sees this account's replies.
    KLAuth::saveSession("2002", "tok-2002");
    peer.answer("/" + path, 200, R"({"code":0,"price":3})");
    EXPECT_EQ(priceOf(cached(path, {{"page", 1}}, 3600, sent)), 3);
    EXPECT_TRUE(sent);
    KLAuth::saveSession("1001", "tok-1001");
    // Back with the first account its own entry is found again, neither removed nor replaced by
    // the other account's request.
    EXPECT_EQ(priceOf(cached(path, {{"page", 1}}, 3600, sent)), 1);
    EXPECT_FALSE(sent);

    advance(1);  // 3600 seconds old: asked again
    EXPECT_EQ(priceOf(cached(path, {{"page", 1}}, 3600, sent)), 3);
    EXPECT_TRUE(sent);
    // The four that went out: page 1, page 2, page 1 for the second account, and page 1 again
    // after it expired. The two hits sent nothing.
    EXPECT_EQ(peer.requestsTo("/" + path).size(), 4u);
}

TEST_F(HttpManagerTest, WhatIsNeverCached) {
    bool sent = false;
    peer.answer("/V3/Plain", 200, R"({"code":0,"price":1})");
    cached("V3/Plain", {}, 3600, sent, HttpModelClass());  // no class: not cached
    // Each pair asks twice within the allowed age. That the second request is sent as well proves
    // the first left nothing behind.
    cached("V3/Plain", {}, 3600, sent, HttpModelClass());
    EXPECT_TRUE(sent);
    peer.answer("/V3/Nulls", 200, R"({"code":0,"price":1,"note":null})");  // no property-list form
    cached("V3/Nulls", {}, 3600, sent);
    // A reply that cannot be stored is still mapped and delivered as usual.
    EXPECT_EQ(priceOf(cached("V3/Nulls", {}, 3600, sent)), 1);
    EXPECT_TRUE(sent);
    // A code other than 0 reaches the success block but is not mapped, and only mapped replies are
    // stored.
    peer.answer("/V3/Failing", 200, R"({"code":7,"message":"no"})");
    cached("V3/Failing", {}, 3600, sent);
    cached("V3/Failing", {}, 3600, sent);
    EXPECT_TRUE(sent);
    // With nobody signed in the folder is the guest's, and without parameters the name is the path
    // minus its slashes, with no MD5 after it.
    EXPECT_EQ(HttpManager::replyCachePath("V3/Plain", {}),
              sandboxPath("Library/Caches/HttpManager/_guest/V3Plain"));
}

// A cached reply damaged on disk (one NUL in a string) is no cached reply: the request goes out.
TEST_F(HttpManagerTest, ADamagedCachedReplyIsAskedAgain) {
    bool sent = false;
    peer.answer("/V3/Damaged", 200, R"({"code":0,"price":4})");
    const std::string file = HttpManager::replyCachePath("V3/Damaged", {});
    NSFileManager::defaultManager()->createDirectoryAtPath(NSPath::stringByDeletingLastPathComponent(file), true);
    // Placed exactly where the request below will look. The manager reads the content before it
    // compares ages, so the file's date plays no part.
    ASSERT_TRUE(kelotest::fixtureData("hostile/nul-string.bplist").writeToFile(file, true));
    EXPECT_EQ(priceOf(cached("V3/Damaged", {}, 3600, sent)), 4);
    EXPECT_TRUE(sent);
}

TEST_F(HttpManagerTest, JsonUtilsTypedReads) {
    Json reply = Json::parse(R"({"n":1,"t":"2.5","b":"YES","x":"maybe","c":205,"d":{"k":1},"l":[1],"z":null})");
    // A number read as text gets eight decimals, while the integer kind in the next check gives
    // plain "205".
    EXPECT_EQ(JsonUtils::getValue(JsonUtils::TypeText, reply, "n"), Value("1.00000000"));
    EXPECT_EQ(JsonUtils::getValue(JsonUtils::TypeIntegerText, reply, "c"), Value("205"));
    EXPECT_EQ(JsonUtils::getValue(JsonUtils::TypeNumber, reply, "t"), Value(2.5));
    EXPECT_EQ(JsonUtils::getValue(JsonUtils::TypeBool, reply, "b"), Value(true));
    // Text that is no yes or no gives nil rather than false, so a caller can tell "not readable"
    // from "no".
    EXPECT_TRUE(JsonUtils::getValue(JsonUtils::TypeBool, reply, "x").isNil());
    EXPECT_TRUE(JsonUtils::getValue(JsonUtils::TypeDictionary, reply, "d").dictionary());
    // A value of the wrong kind is not converted: a list asked for as a dictionary is nil. A null
    // and a missing key give nil too.
    EXPECT_TRUE(JsonUtils::getValue(JsonUtils::TypeDictionary, reply, "l").isNil());
    EXPECT_TRUE(JsonUtils::getValue(JsonUtils::TypeList, reply, "l").array());
    EXPECT_TRUE(JsonUtils::getValue(JsonUtils::TypeText, reply, "z").isNil());
    EXPECT_TRUE(JsonUtils::getValue(JsonUtils::TypeText, reply, "missing").isNil());
}

class CachedPhpClientTest : public ApiTest {};

TEST_F(CachedPhpClientTest, EntryPerPathAndParameters) {
    peer.answer("/V3/Car/brands", 200, R"({"code":0,"v":1})");
    // The domain switches the cache on, as the request without options below shows; the second
    // entry lets a reply live for 60 seconds.
    ValueDictionary options{{kCacheOptionDomain, "1001"}, {kCacheOptionExpired, 60}};
    auto ask = [&](const ValueDictionary& params, const ValueDictionary& opts) {
        std::optional<Json> got;
        bool done = false;
        KLCahedPhpClient::request("/Car/brands", params, opts, [&](const NSErrorPtr&, const std::optional<Json>& reply) {
            got = reply;
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; }));
        // On a null value this lookup makes an empty object and yields null, so a request that
        // brought no reply returns null instead of throwing.
        return got.value_or(Json())["v"];
    };
    EXPECT_EQ(ask({{"type", 1}}, options), 1);
    peer.answer("/V3/Car/brands", 200, R"({"code":0,"v":2})");
    EXPECT_EQ(ask({{"type", 1}}, options), 1);  // from the cache
    EXPECT_EQ(ask({{"type", 2}}, options), 2);  // other parameters: their own entry
    EXPECT_EQ(ask({{"type", 1}}, {}), 2);      // no domain: no cache
    // Sent were type 1, type 2 and the request without a domain; the repeated type 1 came from the
    // cache.
    EXPECT_EQ(peer.requestsTo("/V3/Car/brands").size(), 3u);

    // The cache answers while the network is down; once expired the request goes out.
    kelotest::ClosedPort closed;
    KLHttpClient::setHostRecord("127.0.0.1:" + std::to_string(closed.port()), kFixedNow + 3600);
    EXPECT_EQ(ask({{"type", 1}}, options), 1);
    // 61 seconds is past the 60 allowed. The request goes out to the closed port and fails, and
    // the expired entry is not used as a substitute, hence the null.
    advance(61);
    EXPECT_TRUE(ask({{"type", 1}}, options).is_null());
    EXPECT_NE(KLCahedPhpClient::cacheKey("/a", {{"x", 1}}), KLCahedPhpClient::cacheKey("/a", {{"x", 2}}));
}

TEST_F(CachedPhpClientTest, FailedRepliesAreNotStored) {
    peer.answer("/V3/Car/types", 200, R"({"code":4,"message":"busy"})");
    ValueDictionary options{{kCacheOptionDomain, "1001"}};
    int done = 0;
    for (int i = 0; i < 2; ++i) {
        KLCahedPhpClient::request("/Car/types", {}, options, [&](const NSErrorPtr&, const std::optional<Json>&) { ++done; });
        // Each request is finished before the next begins, so the second would find a stored reply
        // if the first had left one.
        ASSERT_TRUE(waitFor([&] { return done == i + 1; }));
    }
    EXPECT_EQ(peer.requestsTo("/V3/Car/types").size(), 2u);
}

}  // namespace
