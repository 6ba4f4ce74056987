// The passenger's moves after booking: cancelling at once or with a reason (paths by type, the
// daily limit, the refund), the reasons offered, the pay state through the pay window, boarding
// from the planned start; each move from every status, and pushes to the driver.

#include <gtest/gtest.h>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/payment/PaymentWorld.h"
#include "tools/simserver/ride/TripOrders.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

// The id that place() uses by default. Tests that need several rides count up from it, so that no
// row inherits the state of the one before.
constexpr std::int64_t kRide = 77001;

// Builds rides straight in the server's world and then makes the passenger's moves over the
// network. Results are read back from three sides: the stored ride, the wallets, and the pushes
// waiting for the driver's device.
class TripOrdersTest : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        passengerId = server().world().userByPhone("13800000001")->id;
        driverId = server().world().userByPhone("13800000002")->id;
        passenger = logIn("13800000001", "abc123");
        driver = logIn("13800000002", "abc123");
        // The client's own token, the one registered below and the one driverPushes() polls with
        // must be the same text, or the driver's pushes are never found.
        driver.deviceToken = "driver-device";
        EXPECT_EQ(driver.post("/System/updateDeviceInfo", {{"device_type", "1"},
                                                           {"trigger_source", "app_launch"},
                                                           {"ios_push_devicetoken", "driver-device"},
                                                           {"jpush_push_devicetoken", "reg-driver-device"}})["code"],
                  0);
    }
    // Gives the time as text cut to whole seconds. It reads the server's clock, so it follows
    // hold() and advance() and not the machine's time.
    std::string at(double secondsFromNow) { return simserver::Clock::compactTime(server().clock().now() + secondsFromNow); }
    // A ride of the passenger in the status, taken by the driver unless "new".
    void place(const std::string& status, const Json& more = Json::object(), std::int64_t id = kRide) {
        // The defaults are an ordinary ride of 30.0, which the wallets count as 3000 cents,
        // starting in an hour.
        Json ride = {{"id", id}, {"type", 3}, {"status", status}, {"price", 30.0}, {"plan_start_time", at(3600)}};
        // The pay window runs from this time, so a placed ride starts with its full window.
        if (status != "new") ride["reply_time"] = at(0);
        // Applied last, so a test can replace a default such as the type or the planned start, and
        // not just add keys.
        for (const auto& [key, value] : more.items()) ride[key] = value;
        // Driver id 0 stands for nobody, which is why a "new" ride has no one to push to. Placing
        // an id again puts the new ride in its stead.
        server().world().putRide(id, passengerId, status == "new" ? 0 : driverId, ride);
    }
    // Returns a copy, so the result does not follow later changes. The ride must exist, because
    // the pointer is dereferenced unchecked.
    Json ride(std::int64_t id = kRide) { return *server().world().ride(id); }
    // Asks from the start of the device's messages and without waiting, so the list grows through
    // a test. Tests compare its size before and after a move.
    Json driverPushes() {
        return getJson(apiPort(), "/push/poll?device_token=driver-device&after=0&wait=0")["messages"];
    }
    // Cents: the passenger's arrived balance, the driver's incomes still to arrive.
    std::int64_t balance(std::int64_t userId) { return simserver::payment::wallet(server().world(), userId).balance; }
    std::int64_t toArrive(std::int64_t userId) { return simserver::payment::wallet(server().world(), userId).toArrive; }
    Params ids(std::int64_t id = kRide) { return {{"user_cid", server().world().userById(passengerId)->cid}, {"ride_id", std::to_string(id)}}; }
    // Takes p by value, so the caller's list stays as it was. It appends and does not replace, so
    // a key given twice would be sent twice.
    static Params plus(Params p, const Params& more) {
        p.insert(p.end(), more.begin(), more.end());
        return p;
    }

    std::int64_t passengerId = 0;
    std::int64_t driverId = 0;
    OperatorClient passenger{0, ClientKeys::fromResources()};
    OperatorClient driver{0, ClientKeys::fromResources()};
};

TEST_F(TripOrdersTest, CancellingFromEachStatus) {
    struct Row {
        const char* status;
        bool withReason;
        int code;
        const char* after;
        int pushType;  // to the driver; 0 none
    };
    // An order that a driver has taken ("replied" or "paid") can only be cancelled with a reason,
    // and then push 107 goes out. A "new" one needs no reason and tells nobody. From "onride" on
    // even a reason does not help. Three cancellations with a reason succeed here, which fits the
    // limit of three a day; one more accepted row could run into it.
    const Row rows[] = {
        {"new", false, 0, "cancelled", 0},          {"new", true, 0, "cancelled", 0},
        {"replied", false, 215, "replied", 0},      {"replied", true, 0, "cancelled", 107},
        {"paid", false, 215, "paid", 0},            {"paid", true, 0, "cancelled", 107},
        {"onride", true, 215, "onride", 0},         {"offride", true, 215, "offride", 0},
        {"cancelled", true, 215, "cancelled", 0},
    };
    std::int64_t id = kRide;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.status) + (row.withReason ? " with a reason" : ""));
        // A fresh ride for each row, so the status comes only from place() and the pushId below
        // can belong to this row alone.
        ++id;
        place(row.status, Json::object(), id);
        const auto pushesBefore = driverPushes().size();
        const Params params = row.withReason ? plus(ids(id), {{"reason", "行程有变"}}) : ids(id);
        auto reply = passenger.post("V3/BookingPassenger/cancelBookingRideOrder", params);
        EXPECT_EQ(reply["code"], row.code) << reply.dump();
        // A refusal must bring a text that can be shown to the user.
        if (row.code != 0) {
            EXPECT_FALSE(reply.value("message", "").empty());
        }
        EXPECT_EQ(ride(id)["status"], row.after);
        const auto pushes = driverPushes();
        if (row.pushType) {
            // Must hold before back() is read: with an unchanged size, back() would be an earlier
            // row's push, or the list would be empty.
            ASSERT_EQ(pushes.size(), pushesBefore + 1);
            EXPECT_EQ(pushes.back()["payload"]["extras"]["pushInfoType"], row.pushType);
            EXPECT_EQ(pushes.back()["payload"]["extras"]["pushId"], std::to_string(id));
            EXPECT_EQ(ride(id)["cancel_reason"], "行程有变");
            EXPECT_FALSE(ride(id).value("cancel_time", "").empty());
        } else {
            EXPECT_EQ(pushes.size(), pushesBefore);
        }
    }
}

TEST_F(TripOrdersTest, ReasonedCancellationsKeepToTheirPathReasonAndDailyLimit) {
    // The path by type: intercity rides only through the intercity path.
    place("replied", {{"type", 7}});
    EXPECT_EQ(passenger.post("V3/BookingPassenger/cancelBookingRideOrder", plus(ids(), {{"reason", "x"}}))["code"], 215);
    // A reason of 1 to 100 UTF-16 units.
    EXPECT_EQ(passenger.post("V3/BookingPassenger/cancelBookingInterCityRideOrder", plus(ids(), {{"reason", ""}}))["code"], 215);
    // 101 units are refused and 100 accepted below, which pins the upper limit from both sides.
    // The accepted one is also the first of the day's three.
    EXPECT_EQ(passenger.post("V3/BookingPassenger/cancelBookingInterCityRideOrder",
                             plus(ids(), {{"reason", std::string(101, 'a')}}))["code"],
              215);
    // Still "replied" after three refusals. Those do not use up the daily limit either, or the two
    // cancellations accepted further down would fail.
    EXPECT_EQ(ride()["status"], "replied");
    EXPECT_EQ(passenger.post("V3/BookingPassenger/cancelBookingInterCityRideOrder",
                             plus(ids(), {{"reason", std::string(100, 'a')}}))["code"],
              0);
    // Another user's ride: 216.
    place("replied", Json::object(), kRide + 50);
    // The caller is the very driver who took this ride, but the path belongs to the passenger, so
    // even he gets 216.
    auto foreign = driver.post("V3/BookingPassenger/cancelBookingRideOrder",
                               {{"ride_id", std::to_string(kRide + 50)}, {"reason", "x"}});
    EXPECT_EQ(foreign["code"], 216);
    // Three a day: the fourth waits for the next server day.
    for (std::int64_t n = 1; n <= 3; ++n) {
        place("replied", Json::object(), kRide + n);
        // The intercity cancellation above was the first of the day, so n = 1 and n = 2 are the
        // second and third, and n = 3 is the fourth and refused.
        const int expected = n <= 2 ? 0 : 215;
        EXPECT_EQ(passenger.post("V3/BookingPassenger/cancelBookingRideOrder", plus(ids(kRide + n), {{"reason", "x"}}))["code"], expected)
            << n;
    }
    EXPECT_EQ(ride(kRide + 3)["status"], "replied");
    // Moves the clock to the coming midnight: start of day + 86400 - now is the time left, for
    // example 7200 seconds at 22:00. The ride refused a moment ago must then be accepted.
    server().clock().advance(simserver::Clock::startOfDay(server().clock().now()) + 86400 - server().clock().now());
    EXPECT_EQ(passenger.post("V3/BookingPassenger/cancelBookingRideOrder", plus(ids(kRide + 3), {{"reason", "x"}}))["code"], 0);
}

TEST_F(TripOrdersTest, ACancelledPaidRideReturnsThePrice) {
    place("paid");
    const std::int64_t before = balance(passengerId);
    ASSERT_EQ(passenger.post("V3/BookingPassenger/cancelBookingRideOrder", plus(ids(), {{"reason", "x"}}))["code"], 0);
    // The price of 30.0 comes back whole, as 3000 cents, and lands in the spendable balance at
    // once.
    EXPECT_EQ(balance(passengerId), before + 3000);
}

TEST_F(TripOrdersTest, TheReasonsComeFromTheScenarioOrTheDefaults) {
    for (const char* type : {"1", "2"}) {
        auto reply = passenger.post("V3/BookingPassenger/getCancelReasonList", {{"type", type}});
        ASSERT_EQ(reply["code"], 0) << reply.dump();
        ASSERT_FALSE(reply["list"].empty());
        for (const auto& reason : reply["list"]) {
            EXPECT_TRUE(reason.contains("id"));
            EXPECT_FALSE(reason.value("content", "").empty());
            EXPECT_TRUE(reason.contains("create_time"));
        }
    }
    // Only types 1 and 2 have a list of reasons; another type is refused and does not get an empty
    // list.
    EXPECT_EQ(passenger.post("V3/BookingPassenger/getCancelReasonList", {{"type", "3"}})["code"], 215);
    // Keyed by type. The extra pair of braces makes the value an array with one object in it, the
    // shape in which the reply gives its list.
    const Json own = {{"2", {{{"id", 9}, {"content", "已联系过了"}, {"create_time", "20160101000000"}}}}};
    ASSERT_EQ(postJson(apiPort(), "/__sim/scenario", {{"cancel_reasons", own}})["code"], 0);
    // Comparing the whole list shows that the scenario's reasons replace the defaults of that type
    // and are not added to them.
    EXPECT_EQ(passenger.post("V3/BookingPassenger/getCancelReasonList", {{"type", "2"}})["list"], own["2"]);
}

TEST_F(TripOrdersTest, ThePayStateFollowsTheStatusAndTheWindow) {
    // Held: the reply time is stored to the second, and a second of real time may pass on a
    // loaded machine before the "last second" request.
    server().clock().hold();
    // Placed after hold(), so the reply time equals the held time and the window starts exactly
    // now.
    place("replied");
    auto open = passenger.post("/BookingPassenger/queryBookingRideOrderPayInfo", plus(ids(), {{"request_type", "1"}}));
    EXPECT_EQ(open["code"], 0) << open.dump();
    // pay_state 1 means that payment is still open; a paid ride below answers 0.
    EXPECT_EQ(open["pay_state"], 1);
    // The window's last second, then past it: refused, the ride left "replied".
    server().clock().advance(static_cast<double>(simserver::kPayWindowSeconds) - 1);
    EXPECT_EQ(passenger.post("/BookingPassenger/queryBookingRideOrderPayInfo", ids())["pay_state"], 1);
    // One second before the end plus 2 is one second past it. With the clock held, no other time
    // enters the sum.
    server().clock().advance(2);
    auto late = passenger.post("/BookingPassenger/queryBookingRideOrderPayInfo", ids());
    EXPECT_EQ(late["code"], 215);
    EXPECT_EQ(late["pay_message"], "支付已超时");
    EXPECT_EQ(ride()["status"], "replied");
    // Replaces the ride under the same id, so the expired window of the ride before has no part in
    // this answer.
    place("paid");
    EXPECT_EQ(passenger.post("/BookingPassenger/queryBookingRideOrderPayInfo", ids())["pay_state"], 0);
    place("new");
    // Nobody has taken a "new" order yet, so there is nothing to pay and the query is refused.
    EXPECT_EQ(passenger.post("/BookingPassenger/queryBookingRideOrderPayInfo", ids())["code"], 215);
}

TEST_F(TripOrdersTest, BoardingOpensAtThePlannedStartAndPaysTheDriver) {
    // startIn is in seconds from now and negative for the past. It is turned into a time only when
    // the row runs.
    struct Row {
        const char* label;
        const char* status;
        double startIn;
        Json more;
        int code;
    };
    // Boarding is open once the start is not later than now, so 0 passes and 60 does not. In the
    // tourism row the return time is empty, which leaves the past planned start to decide. The
    // last two rows have a past start, so their status alone refuses them.
    const std::vector<Row> rows = {
        {"ahead", "paid", 60, Json::object(), 215},
        {"past", "paid", -1, Json::object(), 0},
        {"at the second", "paid", 0, Json::object(), 0},
        {"tourism return ahead", "paid", -60, {{"tourism_info", {{"plan_return_time", ""}}}}, 0},
        {"not paid", "replied", -60, Json::object(), 215},
        {"on board already", "onride", -60, Json::object(), 215},
    };
    std::int64_t id = kRide;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        ++id;
        Json more = row.more;
        // Computed just before the request because the clock runs on in this test. A second that
        // passes cannot turn a start of 0 back into the future, and the row that is ahead has a
        // minute to spare.
        more["plan_start_time"] = at(row.startIn);
        place(row.status, more, id);
        // Read anew for each row, since the amount adds up over the rows that are accepted.
        const std::int64_t earned = toArrive(driverId);
        const auto pushesBefore = driverPushes().size();
        auto reply = passenger.post("/BookingPassenger/confirmGettingOn", ids(id));
        EXPECT_EQ(reply["code"], row.code) << reply.dump();
        if (row.code == 0) {
            EXPECT_EQ(ride(id)["status"], "onride");
            // The full price of 3000 cents is credited as still to arrive, not as spendable
            // balance.
            EXPECT_EQ(toArrive(driverId), earned + 3000);
            ASSERT_EQ(driverPushes().size(), pushesBefore + 1);
            EXPECT_EQ(driverPushes().back()["payload"]["extras"]["pushInfoType"], 106);
        } else {
            EXPECT_EQ(ride(id)["status"], row.status);
            EXPECT_EQ(driverPushes().size(), pushesBefore);
        }
    }
    // A tourism ride is boarded from its return.
    place("paid", {{"plan_start_time", at(-3600)}, {"tourism_info", {{"plan_return_time", at(60)}}}}, id + 1);
    // The start was an hour ago, but the return is a minute ahead and takes precedence, so the
    // ride is refused as too early.
    auto early = passenger.post("/BookingPassenger/confirmGettingOn", ids(id + 1));
    EXPECT_EQ(early["code"], 215);
    EXPECT_EQ(early["message"], "未到出发时间");
}

TEST_F(TripOrdersTest, TheNotifiedDriversArePagedForTheOwnOrderOnly) {
    place("new");
    auto reply = passenger.post("/BookingPassenger/getRideDrivers", plus(ids(), {{"page", "1"}, {"page_size", "10"}}));
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    ASSERT_EQ(reply["drivers"].size(), 1u);  // the certified driver, not the uncertified one
    EXPECT_EQ(reply["drivers"][0]["user_cid"], server().world().userById(driverId)->cid);
    // A page past the end is an empty list and not an error.
    EXPECT_EQ(passenger.post("/BookingPassenger/getRideDrivers", plus(ids(), {{"page", "2"}, {"page_size", "10"}}))["drivers"].size(), 0u);
    // The driver is in the list himself but did not place the order, so he may not read it.
    EXPECT_EQ(driver.post("/BookingPassenger/getRideDrivers", {{"ride_id", std::to_string(kRide)}})["code"], 216);
}

}  // namespace
}  // namespace simtest
