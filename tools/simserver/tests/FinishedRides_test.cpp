// A boarded ride after the trip: the driver's free ride by actor and state with its money and
// push; what the detail adds (reviews both ways, the rating time's end on both
// sides of seven days, the free-ride state, the fixed keys); the order pushes of a review; the
// reply guide page for a live session only.

#include <gtest/gtest.h>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/payment/PaymentWorld.h"
#include "tools/simserver/ride/FinishedRides.h"
#include "tools/simserver/ride/RideModule.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

// Plays a ride's two parties against an in-process server: each test writes a ride straight into
// the server's world, acts through the app's own paths, and reads the outcome from the order
// detail, the wallets and the push feeds. The login and device registration in the setup have to
// come first, because the sessions sign the requests' side of a test and the device tokens tell
// the two feeds apart. Tests move the server's clock themselves, so boarding, waiving and rating
// happen in the order and at the time a test sets. This base id serves the single-ride tests, and
// tests with more rides count up from it.
constexpr std::int64_t kTrip = 78001;

// Holds the two parties as members. The helpers tell the roles apart by the address of the client
// they are given, so tests have to pass these very members and not copies of them.
class FinishedRidesTest : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        passengerId = server().world().userByPhone("13800000001")->id;
        driverId = server().world().userByPhone("13800000002")->id;
        passenger = logIn("13800000001", "abc123");
        driver = logIn("13800000002", "abc123");
        // Each party registers its own device token, so that a push to one side can be counted
        // without the other's. EXPECT records a failed registration but lets the setup go on.
        for (auto* client : {&passenger, &driver}) {
            client->deviceToken = client == &passenger ? "passenger-device" : "driver-device";
            EXPECT_EQ(client->post("/System/updateDeviceInfo", {{"device_type", "1"},
                                                                {"trigger_source", "app_launch"},
                                                                {"ios_push_devicetoken", client->deviceToken},
                                                                {"jpush_push_devicetoken", "reg-" + client->deviceToken}})["code"],
                      0);
        }
    }
    // Times are taken from the server's clock, not the machine's, so they stay right after a test
    // has advanced it. A negative value lies in the past.
    std::string at(double secondsFromNow) { return simserver::Clock::compactTime(server().clock().now() + secondsFromNow); }
    // A paid ride of the passenger with the driver, boarded through the path unless told.
    void boarded(std::int64_t id = kTrip, const Json& more = Json::object()) {
        // The planned start is a minute ago and the reply ten minutes ago. Entries of `more` are
        // laid over these defaults, so a key given there wins.
        Json ride = {{"id", id}, {"type", 3}, {"status", "paid"}, {"price", 30.0}, {"plan_start_time", at(-60)}, {"reply_time", at(-600)}};
        for (const auto& [key, value] : more.items()) ride[key] = value;
        server().world().putRide(id, passengerId, driverId, ride);
        // ASSERT_EQ returns from this helper only. After a failed boarding the calling test still
        // runs on with its next line.
        ASSERT_EQ(passenger.post("/BookingPassenger/confirmGettingOn", ids(passenger, id))["code"], 0);
    }
    // Any client other than the `passenger` member counts as the driver. The id goes out as text,
    // since form parameters are strings.
    Params ids(OperatorClient& who, std::int64_t id = kTrip) {
        const std::int64_t user = &who == &passenger ? passengerId : driverId;
        return {{"user_cid", server().world().userById(user)->cid}, {"ride_id", std::to_string(id)}};
    }
    // A review of the other party by `who`, through its role's path.
    Json review(OperatorClient& who, std::int64_t id, const std::string& score, const std::string& content, const Params& more = {}) {
        // The caller's own cid and the ride come first, then score and text; optional tags such as
        // "one2one" are appended unchanged.
        Params p = ids(who, id);
        p.push_back({"score", score});
        p.push_back({"content", content});
        p.insert(p.end(), more.begin(), more.end());
        return who.post(&who == &passenger ? "/BookingPassenger/addNewReview" : "/BookingDriver/addReview", p);
    }
    // Both roles read the same driver-side path; the session and the user_cid decide whose view it
    // is.
    Json detailFor(OperatorClient& who, std::int64_t id = kTrip) {
        Json reply = who.post("/BookingDriver/getRideOrderDetail", ids(who, id));
        EXPECT_EQ(reply["code"], 0) << reply.dump();
        return reply["ride"];
    }
    // Reads the feed from its start every time. Reading does not use messages up, which is what
    // lets the tests compare a count before a step with one after it.
    Json pushes(const std::string& device) {
        return getJson(apiPort(), "/push/poll?device_token=" + device + "&after=0&wait=0")["messages"];
    }
    // A message without a type is kept as 0 instead of being skipped, so positions here match
    // positions in the feed.
    std::vector<int> pushTypes(const std::string& device) {
        std::vector<int> types;
        for (const Json& m : pushes(device)) types.push_back(m["payload"]["extras"].value("pushInfoType", 0));
        return types;
    }
    // Read directly from the world, not through a request. Amounts are in hundredths: a price of
    // 30.0 shows up as 3000.
    simserver::payment::Wallet wallet(std::int64_t userId) { return simserver::payment::wallet(server().world(), userId); }

    std::int64_t passengerId = 0;
    std::int64_t driverId = 0;
    // Placeholders that let the fixture be constructed; SetUp replaces both with logged-in clients
    // before a test body runs.
    OperatorClient passenger{0, ClientKeys::fromResources()};
    OperatorClient driver{0, ClientKeys::fromResources()};
};

TEST_F(FinishedRidesTest, OnlyTheRidesDriverWaivesABoardedRideOnce) {
    struct Row {
        const char* label;
        const char* status;
        Json more;
        bool byDriver;
        int code;
        int stateAfter;  // the detail's "free_ride_state"
    };
    // In the detail, state 1 is a ride that can be waived, 2 one that has been, and 0 one that
    // cannot be. Only the driver's call on a ride in state 1 succeeds. The passenger's call gets
    // 216 and leaves the 1 in place, while a wrong state gets 215 and keeps its value.
    const std::vector<Row> rows = {
        {"boarded, by the driver", "onride", {}, true, 0, 2},
        {"boarded, by the passenger", "onride", {}, false, 216, 1},
        {"already waived", "onride", {{"free_ride_state", 2}}, true, 215, 2},
        {"marked 0", "onride", {{"free_ride_state", 0}}, true, 215, 0},
        {"paid, not boarded", "paid", {}, true, 215, 0},
        {"cancelled", "cancelled", {}, true, 215, 0},
    };
    std::int64_t id = kTrip;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Every row gets a ride of its own, the first being 78002, so one row's waiver cannot
        // decide the next row's result.
        ++id;
        // These rows board through the real path, so the server sets the free-ride state itself. A
        // row's own state is written afterwards, over the one boarding left.
        if (std::string(row.status) == "onride") {
            boarded(id);
            if (!row.more.empty()) {
                // Starting from a copy of the stored record keeps the fields boarding wrote when
                // the ride is put back.
                Json record = *server().world().ride(id);
                for (const auto& [k, v] : row.more.items()) record[k] = v;
                server().world().putRide(id, passengerId, driverId, record);
            }
        } else {
            server().world().putRide(id, passengerId, driverId,
                                     {{"id", id}, {"status", row.status}, {"price", 30.0}, {"plan_start_time", at(600)}});
        }
        // Counted after the ride is set up, so a push caused by boarding is not taken for one
        // caused by the waiver.
        const auto before = pushes("passenger-device").size();
        OperatorClient& who = row.byDriver ? driver : passenger;
        Json reply = who.post("/BookingDriver/freeRide", ids(who, id));
        EXPECT_EQ(reply["code"], row.code) << reply.dump();
        if (row.code == 215) {
            EXPECT_EQ(reply["message"], "该订单不可免单");
        }
        // Read as the driver even when the passenger made the call, to show that a refused waiver
        // changed nothing for the ride's owner.
        EXPECT_EQ(detailFor(driver, id)["free_ride_state"], row.stateAfter);
        const auto after = pushes("passenger-device");
        // One new push for a waiver, none for a refusal. The assertion also has to hold before
        // back() is used, which needs a message in the list.
        ASSERT_EQ(after.size(), before + (row.code == 0 ? 1 : 0));
        if (row.code == 0) {
            EXPECT_EQ(after.back()["payload"]["extras"]["pushInfoType"], 115);
            EXPECT_EQ(after.back()["payload"]["extras"]["pushId"], std::to_string(id));
            // A second waiver is refused.
            EXPECT_EQ(driver.post("/BookingDriver/freeRide", ids(driver, id))["code"], 215);
        }
    }
}

TEST_F(FinishedRidesTest, AWaivedFareGoesBackToThePassengerAndLeavesTheDriversIncome) {
    // The accounts may already hold money from the world's data, so the test compares differences
    // and not absolute amounts.
    const auto passengerBefore = wallet(passengerId).balance;
    const auto driverBefore = wallet(driverId).driverIncome;
    const auto arrivingBefore = wallet(driverId).toArrive;
    boarded();
    // Boarding is what credits the driver: 30.0 becomes 3000 of income.
    EXPECT_EQ(wallet(driverId).driverIncome, driverBefore + 3000);
    ASSERT_EQ(driver.post("/BookingDriver/freeRide", ids(driver))["code"], 0);
    // The ride was put in as already paid, with no charge made in this test. The returned fare
    // therefore shows as 3000 above the starting balance and not as a return to it.
    EXPECT_EQ(wallet(passengerId).balance, passengerBefore + 3000);
    EXPECT_EQ(wallet(driverId).driverIncome, driverBefore);
    EXPECT_EQ(wallet(driverId).toArrive, arrivingBefore);
}

TEST_F(FinishedRidesTest, TheDetailCarriesTheReviewsBothWaysAndTheFixedKeys) {
    // Not made with boarded(), because the detail is needed once before boarding, when the
    // free-ride state is still 0.
    server().world().putRide(kTrip, passengerId, driverId, {{"id", kTrip}, {"status", "paid"}, {"price", 30.0}, {"plan_start_time", at(600)}});
    Json paid = detailFor(passenger);
    EXPECT_EQ(paid["free_ride_state"], 0);
    EXPECT_EQ(paid["reviewClosed"], 0);
    // The planned start was 600 seconds ahead, so boarding now comes 100 seconds after it.
    server().clock().advance(700);
    ASSERT_EQ(passenger.post("/BookingPassenger/confirmGettingOn", ids(passenger))["code"], 0);

    Json ride = detailFor(passenger);
    EXPECT_EQ(ride["free_ride_state"], 1);
    EXPECT_EQ(ride["driver_review_list"], Json::array());
    EXPECT_EQ(ride["passenger_review_list"], Json::array());
    // Indexing a missing key yields null, which does not equal 0, so these comparisons also prove
    // that the keys are present.
    EXPECT_EQ(ride["fate_score"], 0);
    EXPECT_EQ(ride["fate_url"], "");
    EXPECT_EQ(ride["shared_lucky_state"], 0);
    EXPECT_EQ(ride["shared_lucky_money"], "");
    EXPECT_TRUE(ride.contains("priceText"));
    EXPECT_FALSE(ride.contains("onride_at"));

    // The old count doubles as the index of the first new message: with n messages before, the two
    // new ones are at n and n + 1.
    const auto driverPushesBefore = pushes("driver-device").size();
    ASSERT_EQ(review(passenger, kTrip, "4", "车主很准时，车内干净", {{"one2one", "1"}, {"ontime", "1"}, {"clean", "0"}})["code"], 0);
    // The order push (the driver's order screen reloads) beside the rating's own.
    const auto driverSide = pushTypes("driver-device");
    ASSERT_EQ(driverSide.size(), driverPushesBefore + 2);
    EXPECT_EQ(driverSide[driverPushesBefore], 116);
    ASSERT_EQ(review(driver, kTrip, "5", "乘客很守时，下次再约")["code"], 0);
    const auto passengerSide = pushTypes("passenger-device");
    // The order push is expected second from the end, with the rating's own push after it. The
    // size is unsigned, so subtracting 2 from a shorter list would wrap round.
    ASSERT_GE(passengerSide.size(), 2u);
    EXPECT_EQ(passengerSide[passengerSide.size() - 2], 132);

    // Each list is named after the party being reviewed: the passenger's words are in the driver's
    // list. Both parties see the same two lists, and a score sent as the text "4" comes back as a
    // number.
    for (OperatorClient* who : {&passenger, &driver}) {
        Json seen = detailFor(*who);
        ASSERT_EQ(seen["driver_review_list"].size(), 1u);
        EXPECT_EQ(seen["driver_review_list"][0]["content"], "车主很准时，车内干净");
        EXPECT_EQ(seen["driver_review_list"][0]["score"], 4);
        EXPECT_EQ(seen["driver_review_list"][0]["one2one"], 1);
        EXPECT_EQ(seen["driver_review_list"][0]["clean"], 0);
        ASSERT_EQ(seen["passenger_review_list"].size(), 1u);
        EXPECT_EQ(seen["passenger_review_list"][0]["content"], "乘客很守时，下次再约");
        // The driver sent no tags, so the key is absent. A tag sent as "0", like "clean" above, is
        // kept as 0.
        EXPECT_FALSE(seen["passenger_review_list"][0].contains("one2one"));
    }
}

// The parties' stored statistics follow the ride: boarding counts a finished ride for both, and
// each rating gives the rated side the count and average its received ratings make, so that
// the order pages' headers read them, as the review lists compute them.
TEST_F(FinishedRidesTest, BoardingAndRatingsKeepTheStoredStatistics) {
    // Each party's figures are read through the other party's order detail, as the order page's
    // header shows them.
    auto stat = [&](OperatorClient& viewer, const char* party) { return detailFor(viewer)[party]["stat_info"]; };
    // A figure not stored yet counts as 0, so "one more than before" also works for a user without
    // any.
    auto number = [](const Json& stats, const char* key) { return stats.value(key, Json(0)).get<double>(); };
    server().world().putRide(kTrip, passengerId, driverId, {{"id", kTrip}, {"status", "paid"}, {"price", 30.0}, {"plan_start_time", at(600)}});
    // Taken while the ride is paid but not boarded, so the increase checked below can only come
    // from boarding.
    const Json passengerBefore = stat(driver, "passenger_user_info");
    const Json driverBefore = stat(passenger, "driver_user_info");
    server().clock().advance(700);
    ASSERT_EQ(passenger.post("/BookingPassenger/confirmGettingOn", ids(passenger))["code"], 0);
    EXPECT_EQ(number(stat(driver, "passenger_user_info"), "booking_pay_num"), number(passengerBefore, "booking_pay_num") + 1);
    EXPECT_EQ(number(stat(passenger, "driver_user_info"), "booking_serve_num"), number(driverBefore, "booking_serve_num") + 1);

    ASSERT_EQ(review(driver, kTrip, "4", "乘客很守时，下次再约")["code"], 0);
    ASSERT_EQ(review(passenger, kTrip, "5", "车主很准时，车内干净")["code"], 0);
    const Json passengerStat = stat(driver, "passenger_user_info");
    const Json driverStat = stat(passenger, "driver_user_info");
    const Json passengerList = driver.post("/BookingDriver/getPassengerAllReviewList", {{"user_cid", server().world().userById(driverId)->cid},
                                                                                       {"passenger_cid", server().world().userById(passengerId)->cid},
                                                                                       {"page", "1"},
                                                                                       {"page_size", "20"}});
    const Json driverList = passenger.post("/BookingPassenger/getDriverAllReviewList", {{"user_cid", server().world().userById(passengerId)->cid},
                                                                                       {"driver_cid", server().world().userById(driverId)->cid},
                                                                                       {"page", "1"},
                                                                                       {"page_size", "20"}});
    ASSERT_EQ(passengerList["code"], 0);
    ASSERT_EQ(driverList["code"], 0);
    // The doubles are compared exactly, so the stored average has to be rounded the same way as
    // the one computed for the list.
    for (const char* key : {"as_passenger_reviews_num", "as_passenger_average_score"}) {
        EXPECT_EQ(number(passengerStat, key), number(passengerList["userStat"], key)) << key;
    }
    for (const char* key : {"as_driver_reviews_num", "as_driver_average_score", "as_driver_one2one"}) {
        EXPECT_EQ(number(driverStat, key), number(driverList["userStat"], key)) << key;
    }
    // Missing figures read as 0 on both sides and would pass the comparisons above. These two
    // lines rule that out.
    EXPECT_GT(number(passengerStat, "as_passenger_average_score"), 0);
    EXPECT_GE(number(passengerStat, "as_passenger_reviews_num"), 1);
    // Other figures stay as the world stored them.
    EXPECT_EQ(number(passengerStat, "as_passenger_sum_meters"), number(passengerBefore, "as_passenger_sum_meters"));
}

TEST_F(FinishedRidesTest, RatingClosesSevenDaysAfterBoarding) {
    // Held: boarding is stored to the second, and the second may turn before a request.
    server().clock().hold();
    boarded();
    // The window excludes its end: one second before it the ride can still be rated, and at
    // exactly the full length it is closed.
    server().clock().advance(simserver::kReviewWindowSeconds - 1);
    EXPECT_EQ(detailFor(passenger)["reviewClosed"], 0);
    server().clock().advance(1);
    EXPECT_EQ(detailFor(passenger)["reviewClosed"], 1);
    // The closing is enforced on the request itself, not merely reported in the detail.
    auto late = review(passenger, kTrip, "5", "迟到的一条评价内容");
    EXPECT_EQ(late["code"], 215) << late.dump();

    // One second before the end a review is still taken.
    boarded(kTrip + 1);
    // The second ride was boarded at the clock's present time, so its window starts there,
    // although the first ride's is already over.
    server().clock().advance(simserver::kReviewWindowSeconds - 1);
    EXPECT_EQ(review(driver, kTrip + 1, "5", "乘客很守时，下次再约")["code"], 0);
}

TEST_F(FinishedRidesTest, TheReplyGuideIsForALiveSessionOfTheNamedUserOnly) {
    const std::string cid = server().world().userById(driverId)->cid;
    int status = 0;
    const std::string page = getText(apiPort(), "/H5/Share/replyGuide?user_cid=" + cid + "&token=" + driver.token, &status);
    EXPECT_EQ(status, 200);
    EXPECT_NE(page.find("如何提高订单达成率"), std::string::npos);
    // The passenger's token is live but belongs to someone else than the cid names. An unknown
    // token and a missing one, tried next, end in the same 403.
    getText(apiPort(), "/H5/Share/replyGuide?user_cid=" + cid + "&token=" + passenger.token, &status);
    EXPECT_EQ(status, 403);
    getText(apiPort(), "/H5/Share/replyGuide?user_cid=" + cid + "&token=nope", &status);
    EXPECT_EQ(status, 403);
    getText(apiPort(), "/H5/Share/replyGuide?user_cid=" + cid, &status);
    EXPECT_EQ(status, 403);
}

}  // namespace
}  // namespace simtest
