// What the app sends on its own: held by kind, each kind with its own place and the rest of it
// waiting in order on both API roads, the user's own never among those waiting whatever their
// path, and a waiting request's end by its time-out or a cancel, never sent.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

#include "core/api/ApiTestFixture_test.h"
#include "core/api/HttpClient.h"
#include "core/api/HttpManager.h"
#include "core/api/KLPhpClient.h"
#include "core/api/RepeatedRequests.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/NetworkActivity.h"
#include "platform/foundation/net/URLError.h"
#include "platform/foundation/net/URLLoading.h"

namespace {

using kelotest::ApiTest;
using RepeatedRequests::Kind;

constexpr Kind kEveryKind[] = {Kind::Poll, Kind::Refresh, Kind::Report};

class RepeatedRequestsTest : public ApiTest {
protected:
    // Every request answered at once, but those to the two held paths kept.
    void SetUp() override {
        ApiTest::SetUp();
        scripted().on("POST", "*").replyJson(200, {{"code", 0}, {"message", ""}});
        details = &scripted().on("POST", "*/V3/User/getUserSimpleInfo*").replyJson(200, {{"code", 1}}).hold();
        version = &scripted().on("POST", "*/V3/Common/getVersion*").replyJson(200, {{"code", 0}}).hold();
    }
    // The "n" of each request that reached the transport on the two held paths, in order.
    std::vector<int> reached() {
        std::vector<int> out;
        for (const auto& r : scripted().requestLog()) {
            if (r.url.find("getUserSimpleInfo") == std::string::npos && r.url.find("getVersion") == std::string::npos) continue;
            const ValueDictionary form = NSDictionary_URLEncoding::decodeString(r.bodyString());
            out.push_back(std::stoi(form["n"].description()));
        }
        return out;
    }
    // Request n, sent from `origin` (none: the user's own): on HttpManager's road when even, on
    // the API client's when odd.
    void send(int n, std::optional<Kind> origin) {
        const RepeatedRequests::Background from(origin);
        if (n % 2 == 0) {
            HttpManager::sharedHttpManager()->httpRequestWithURL(
                "V3/User/getUserSimpleInfo", {{"n", std::to_string(n)}}, [this](auto&&...) { ++ended; },
                [this](auto&&...) { ++ended; });
        } else {
            KLPhpClient::request("/Common/getVersion", {{"n", std::to_string(n)}},
                                 [this](const NSErrorPtr&, const std::optional<Json>&) { ++ended; });
        }
    }
    std::size_t sentTo(const std::string& path) {
        std::size_t count = 0;
        for (const auto& r : scripted().requestLog()) count += r.url.find(path) != std::string::npos;
        return count;
    }

    platform::ScriptedRule* details = nullptr;
    platform::ScriptedRule* version = nullptr;
    int ended = 0;
};

// The user's own requests go at once whatever their path, while every kind's place is taken
// and more of each wait: those the app also sends on its own among them. So does one from a
// background origin to another host, whose connections these do not share.
TEST_F(RepeatedRequestsTest, TheUsersOwnGoAtOnceWhateverTheirPath) {
    int n = 0;
    for (Kind kind : kEveryKind) {
        send(n++, kind);
        send(n++, kind);
    }
    runUntilIdle();
    ASSERT_EQ(RepeatedRequests::running(), RepeatedRequests::kAtOnce);
    ASSERT_EQ(RepeatedRequests::waiting(), 3u);

    const char* paths[] = {"/User/getUserSimpleInfo", "/Chat/receiveChatMsg", "/Message/msgGet",
                           "/Common/getVersion",      "/System/updateDeviceInfo", "/Menu/getSysEventList",
                           "/User/updateCurrentInfo", "/User/userInfoGet"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const std::size_t before = sentTo(path);
        KLPhpClient::request(path, {{"n", "900"}}, nullptr);
        HttpManager::sharedHttpManager()->httpRequestWithURL(std::string("V3") + path, {{"n", "901"}}, nullptr, nullptr);
        runUntilIdle();
        EXPECT_EQ(sentTo(path), before + 2);
    }
    {
        const RepeatedRequests::Background report(Kind::Report);
        HttpClient::post("http://elsewhere.kelo.test/V3/Common/getVersion", std::nullopt, nullptr);
    }
    runUntilIdle();
    EXPECT_EQ(sentTo("elsewhere.kelo.test"), 1u);
    EXPECT_EQ(RepeatedRequests::waiting(), 3u);
    scripted().releaseAll();
    runUntilIdle();
    scripted().releaseAll();
    runUntilIdle();
    EXPECT_EQ(RepeatedRequests::running(), 0u);
}

// However many of one kind hang, each other kind goes through its own place at once. The rest
// of the kind wait and go in the order they were made as its place comes free, counted as work
// under way meanwhile, on either road.
TEST_F(RepeatedRequestsTest, EachKindHasItsOwnPlaceAndTheRestOfItWaitInOrder) {
    for (Kind kind : kEveryKind) {
        for (int n : {2, 3, 6}) {
            SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << ", " << n << " of it");
            scripted().clearLog();
            ended = 0;
            for (int i = 0; i < n; ++i) send(i, kind);
            runUntilIdle();
            EXPECT_EQ(reached(), std::vector<int>{0});
            EXPECT_EQ(RepeatedRequests::running(kind), 1u);
            EXPECT_EQ(RepeatedRequests::waiting(kind), static_cast<std::size_t>(n - 1));
            EXPECT_GE(HttpClient::apiRequestsInFlight(), static_cast<std::size_t>(n));

            int other = 100;
            for (Kind another : kEveryKind) {
                if (another != kind) send(other++, another);
            }
            runUntilIdle();
            std::vector<int> out = reached();
            std::sort(out.begin(), out.end());
            EXPECT_EQ(out, (std::vector<int>{0, 100, 101}));
            EXPECT_EQ(RepeatedRequests::running(), 3u);

            const int all = n + 2;
            std::vector<int> order;
            while (ended < all) {
                const int before = ended;
                scripted().releaseAll();
                runUntilIdle();
                ASSERT_GT(ended, before);
                for (Kind any : kEveryKind) EXPECT_LE(RepeatedRequests::running(any), 1u);
            }
            for (int r : reached())
                if (r < 100) order.push_back(r);
            std::vector<int> inOrder(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) inOrder[static_cast<std::size_t>(i)] = i;
            EXPECT_EQ(order, inOrder);
            EXPECT_EQ(RepeatedRequests::running(), 0u);
            EXPECT_EQ(HttpClient::apiRequestsInFlight(), 0u);
        }
    }
}

// A waiting request that finds no place within its time-out (20 s on HttpManager's road) fails
// as a timed-out request does, and one cancelled while it waits, by itself or with its
// manager's, ends as cancelled; none of them is ever sent.
TEST_F(RepeatedRequestsTest, AWaitingRequestEndsUnsentAtItsTimeOutOrACancel) {
    send(1, Kind::Report);  // the API client's road: a minute's time-out
    runUntilIdle();
    ASSERT_EQ(RepeatedRequests::running(Kind::Report), 1u);

    auto waits = [](long& code) {
        const RepeatedRequests::Background report(Kind::Report);
        return HttpManager::sharedHttpManager()->httpRequestWithURL(
            "V3/User/getUserSimpleInfo", {{"n", "99"}}, [&code](auto&&...) { code = 0; },
            [&code](const HTTPRequestOperationPtr&, const NSErrorPtr& error) { code = error ? error->code() : -1; });
    };
    long timedOut = 1;
    waits(timedOut);
    advance(19.75);
    EXPECT_EQ(timedOut, 1);
    advance(0.5);
    EXPECT_EQ(timedOut, 103);

    // A cancelled one leaves the queue as its cancel is delivered, not at its turn.
    long cancelled = 1;
    auto operation = waits(cancelled);
    long cancelledWithAll = 1;
    waits(cancelledWithAll);
    runUntilIdle();
    EXPECT_EQ(RepeatedRequests::waiting(), 2u);
    operation->cancel();
    runUntilIdle();
    EXPECT_NE(cancelled, 1);
    EXPECT_NE(cancelled, 0);
    EXPECT_EQ(RepeatedRequests::waiting(), 1u);
    HttpManager::sharedHttpManager()->cancelAllHTTPOperations();
    runUntilIdle();
    EXPECT_EQ(cancelledWithAll, cancelled);
    EXPECT_EQ(RepeatedRequests::waiting(), 0u);

    scripted().releaseAll();
    runUntilIdle();
    EXPECT_EQ(reached(), (std::vector<int>{1}));
    EXPECT_EQ(RepeatedRequests::running(), 0u);
}

// A load the caller reads as it arrives (the chat's fetch) waits for its kind's place when its
// origin is a poll, and goes at once when it is the user's; cancelled while it waits, it leaves
// the queue at once and never goes.
TEST_F(RepeatedRequestsTest, ALoadReadAsItArrivesWaitsItsTurnToo) {
    scripted().on("POST", "*/V3/Chat/receiveChatMsg*").replyJson(200, {{"code", 0}, {"list", Json::array()}});
    struct Heard {
        bool done = false;
        std::optional<NSData> body;
        NSErrorPtr error;
    };
    auto load = [](Heard& heard, std::optional<Kind> origin) {
        auto request = HttpManager::sharedHttpManager()->signedRequest("V3/Chat/receiveChatMsg", {}, 4096);
        EXPECT_TRUE(request);
        const RepeatedRequests::Background from(origin);
        return RepeatedRequests::startLoad(request, std::make_shared<platform::CollectingLoadClient>(
                                                        [&heard](NSHTTPURLResponsePtr, std::optional<NSData> body, NSErrorPtr error) {
                                                            heard = {true, std::move(body), std::move(error)};
                                                        }));
    };
    auto polls = [this] { return sentTo("receiveChatMsg"); };
    send(1, Kind::Poll);
    Heard first, cancelled;
    load(first, Kind::Poll);
    auto gone = load(cancelled, Kind::Poll);
    EXPECT_EQ(RepeatedRequests::waiting(), 2u);
    const int underWay = platform::NetworkActivity::count();
    gone->cancel();
    EXPECT_EQ(RepeatedRequests::waiting(), 1u);
    EXPECT_EQ(platform::NetworkActivity::count(), underWay - 1);
    runUntilIdle();
    EXPECT_EQ(polls(), 0u);

    Heard own;
    load(own, std::nullopt);
    runUntilIdle();
    EXPECT_EQ(polls(), 1u);
    EXPECT_TRUE(own.done);

    version->release();
    runUntilIdle();
    EXPECT_EQ(polls(), 2u);
    ASSERT_TRUE(first.done);
    EXPECT_FALSE(first.error);
    EXPECT_NE(first.body.value_or(NSData()).string().find("\"list\""), std::string::npos);
    EXPECT_FALSE(cancelled.done);
    EXPECT_EQ(RepeatedRequests::running(), 0u);
    EXPECT_EQ(RepeatedRequests::waiting(), 0u);

    // Past its time-out (20 s) without a place: a timed-out failure, unsent.
    send(7, Kind::Poll);
    Heard late;
    load(late, Kind::Poll);
    advance(19.75);
    EXPECT_FALSE(late.done);
    advance(0.5);
    ASSERT_TRUE(late.done);
    ASSERT_TRUE(late.error);
    EXPECT_EQ(late.error->code(), NSURLErrorTimedOut);
    EXPECT_EQ(polls(), 2u);
    scripted().releaseAll();
    runUntilIdle();
}

}  // namespace
