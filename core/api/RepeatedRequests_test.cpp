// The requests the app repeats on its own: which they are, three out at a time on both API
// roads with the rest waiting in order, the user's own requests never among those waiting, and
// a waiting request's end by its time-out or a cancel, never sent.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/api/ApiTestFixture_test.h"
#include "core/api/HttpManager.h"
#include "core/api/KLPhpClient.h"
#include "core/api/RepeatedRequests.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/URLError.h"
#include "platform/foundation/net/URLLoading.h"

namespace {

using kelotest::ApiTest;

class RepeatedRequestsTest : public ApiTest {
protected:
    // Every request answered at once, but those to the two repeated paths held.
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
    // Request n: on HttpManager's road when even, on the API client's when odd.
    void send(int n) {
        if (n % 2 == 0) {
            HttpManager::sharedHttpManager()->httpRequestWithURL(
                "V3/User/getUserSimpleInfo", {{"n", std::to_string(n)}}, [this](auto&&...) { ++ended; },
                [this](auto&&...) { ++ended; });
        } else {
            KLPhpClient::request("/Common/getVersion", {{"n", std::to_string(n)}},
                                 [this](const NSErrorPtr&, const std::optional<Json>&) { ++ended; });
        }
    }

    platform::ScriptedRule* details = nullptr;
    platform::ScriptedRule* version = nullptr;
    int ended = 0;
};

TEST_F(RepeatedRequestsTest, TheRepeatedKindsAreKnownByTheirPath) {
    struct Case {
        const char* url;
        bool repeated;
    } cases[] = {
        {"http://api.kelo.test/V3/User/getUserSimpleInfo", true},
        {"http://127.0.0.1:8080/V3/User/getUserSimpleInfo?from=list", true},
        {"http://api.kelo.test/V3/Chat/receiveChatMsg", true},
        {"http://api.kelo.test/V3/Message/msgGet", true},
        {"http://api.kelo.test/V3/Channel/channelMsgGet", true},
        {"http://api.kelo.test/V3/Channel/channelMsgUnRead", true},
        {"http://api.kelo.test/V3/Common/getVersion", true},
        {"http://api.kelo.test/V3/User/updateCurrentInfo", true},
        {"http://api.kelo.test/V3/System/updateDeviceInfo", true},
        {"http://api.kelo.test/V3/User/lastActiveUserInfo", true},
        {"http://api.kelo.test/V3/DriverTrip/driverHome", true},
        {"http://api.kelo.test/V3/PassengerTrip/passengerHome", true},
        {"http://api.kelo.test/V3/Menu/getSysEventList", true},
        // The user's own.
        {"http://api.kelo.test/V3/User/userInfoGet", false},
        {"http://api.kelo.test/V3/Chat/sendChatMsg", false},
        {"http://api.kelo.test/V3/BookingPassenger/submitBookingRideOrder", false},
        // Only the whole path.
        {"http://api.kelo.test/V3/User/getUserSimpleInfoX", false},
        {"http://api.kelo.test/User/getUserSimpleInfo", false},
        {"http://api.kelo.test/V3/User/getUserSimpleInfo/1", false},
    };
    for (const auto& c : cases) {
        auto url = NSURL::URLWithString(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(RepeatedRequests::isRepeated(*url), c.repeated) << c.url;
    }
}

// At most three out on either road; the rest wait and go in the order they were made as places
// come free, counted as work under way meanwhile. The user's own request goes at once.
TEST_F(RepeatedRequestsTest, ThreeOutAtATimeTheRestInOrderAndTheUsersOwnAtOnce) {
    for (int n : {2, 3, 4, 7}) {
        SCOPED_TRACE(n);
        scripted().clearLog();
        ended = 0;
        for (int i = 0; i < n; ++i) send(i);
        runUntilIdle();
        const int out = std::min(n, 3);
        EXPECT_EQ(reached().size(), static_cast<std::size_t>(out));
        EXPECT_EQ(RepeatedRequests::running(), static_cast<std::size_t>(out));
        EXPECT_EQ(RepeatedRequests::waiting(), static_cast<std::size_t>(n - out));
        EXPECT_GE(HttpClient::apiRequestsInFlight(), static_cast<std::size_t>(n));

        bool own = false;
        KLPhpClient::request("/User/userInfoGet", {}, [&](const NSErrorPtr& error, const std::optional<Json>&) { own = !error; });
        runUntilIdle();
        EXPECT_TRUE(own);

        while (ended < n) {
            const int before = ended;
            scripted().releaseAll();
            runUntilIdle();
            ASSERT_GT(ended, before);
            EXPECT_LE(RepeatedRequests::running(), 3u);
        }
        std::vector<int> inOrder(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) inOrder[static_cast<std::size_t>(i)] = i;
        EXPECT_EQ(reached(), inOrder);
        EXPECT_EQ(RepeatedRequests::running(), 0u);
        EXPECT_EQ(HttpClient::apiRequestsInFlight(), 0u);
    }
}

// A waiting request that finds no place within its time-out (20 s on HttpManager's road) fails
// as a timed-out request does, and one cancelled while it waits, by itself or with its
// manager's, ends as cancelled; none of them is ever sent.
TEST_F(RepeatedRequestsTest, AWaitingRequestEndsUnsentAtItsTimeOutOrACancel) {
    for (int i = 1; i <= 5; i += 2) send(i);  // the API client's road: a minute's time-out
    runUntilIdle();
    ASSERT_EQ(RepeatedRequests::running(), 3u);

    auto waits = [](long& code) {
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
    HttpManager::sharedHttpManager()->cancelAllHTTPOperations();
    runUntilIdle();
    EXPECT_EQ(cancelledWithAll, cancelled);
    EXPECT_EQ(RepeatedRequests::waiting(), 0u);

    scripted().releaseAll();
    runUntilIdle();
    EXPECT_EQ(reached(), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(RepeatedRequests::running(), 0u);
}

// A load the caller reads as it arrives (the open chat's poll) waits its turn as the others do.
TEST_F(RepeatedRequestsTest, ALoadReadAsItArrivesWaitsItsTurnToo) {
    scripted().on("POST", "*/V3/Chat/receiveChatMsg*").replyJson(200, {{"code", 0}, {"list", Json::array()}});
    struct Heard {
        bool done = false;
        std::optional<NSData> body;
        NSErrorPtr error;
    };
    auto load = [](Heard& heard) {
        auto request = HttpManager::sharedHttpManager()->signedRequest("V3/Chat/receiveChatMsg", {}, 4096);
        EXPECT_TRUE(request);
        return RepeatedRequests::startLoad(request, std::make_shared<platform::CollectingLoadClient>(
                                                        [&heard](NSHTTPURLResponsePtr, std::optional<NSData> body, NSErrorPtr error) {
                                                            heard = {true, std::move(body), std::move(error)};
                                                        }));
    };
    auto polls = [this] {
        std::size_t n = 0;
        for (const auto& r : scripted().requestLog()) n += r.url.find("receiveChatMsg") != std::string::npos;
        return n;
    };
    for (int i = 1; i <= 5; i += 2) send(i);
    Heard first, cancelled;
    load(first);
    load(cancelled)->cancel();
    runUntilIdle();
    EXPECT_EQ(polls(), 0u);
    EXPECT_EQ(RepeatedRequests::waiting(), 2u);
    version->release();
    runUntilIdle();
    EXPECT_EQ(polls(), 1u);
    ASSERT_TRUE(first.done);
    EXPECT_FALSE(first.error);
    EXPECT_NE(first.body.value_or(NSData()).string().find("\"list\""), std::string::npos);
    EXPECT_FALSE(cancelled.done);
    EXPECT_EQ(RepeatedRequests::running(), 0u);

    // Past its time-out (20 s) without a place: a timed-out failure, unsent.
    for (int i = 7; i <= 11; i += 2) send(i);
    Heard late;
    load(late);
    advance(19.75);
    EXPECT_FALSE(late.done);
    advance(0.5);
    ASSERT_TRUE(late.done);
    ASSERT_TRUE(late.error);
    EXPECT_EQ(late.error->code(), NSURLErrorTimedOut);
    EXPECT_EQ(polls(), 1u);
    scripted().releaseAll();
    runUntilIdle();
}

}  // namespace
