// 1+1 pairs formed by a grab naming the driver's running ride: which running rides qualify
// (owner, type, status, price, an existing pair), what both rides carry afterwards, the push to
// the first passenger, the holder's repeat, the pair's status in the detail, and the follow
// list's limit set by a scenario.

#include <gtest/gtest.h>

#include <filesystem>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

constexpr std::int64_t kRunning = 3000000101LL;  // above 2^31: ids stay whole
constexpr std::int64_t kSecond = 3000000102LL;

// Rides are written straight into the server's world, so each test starts at the grab itself
// without ordering, replying or paying first. Only the first passenger and the driver are logged
// in; the second passenger and the other driver are needed merely as ids.
class RidePairsTest : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // The lookups are dereferenced unchecked, so the world set up by the base must hold all
        // four phones.
        firstId = server().world().userByPhone("13800000001")->id;
        secondId = server().world().userByPhone("13800000003")->id;
        driverId = server().world().userByPhone("13800000002")->id;
        otherDriverId = server().world().userByPhone("13800000009")->id;
        first = logIn("13800000001", "abc123");
        // pushes() polls with this same text written out, so the two have to be changed together.
        first.deviceToken = "first-device";
        EXPECT_EQ(first.post("/System/updateDeviceInfo", {{"device_type", "1"},
                                                          {"trigger_source", "app_launch"},
                                                          {"ios_push_devicetoken", first.deviceToken},
                                                          {"jpush_push_devicetoken", "reg-first"}})["code"],
                  0);
        driver = logIn("13800000002", "abc123");
    }
    // Counts from the server's clock and not the machine's, so a ride's times stay right relative
    // to what the server takes as now.
    std::string at(double seconds) { return simserver::Clock::compactTime(server().clock().now() + seconds); }
    // Entries of more are laid over the defaults: a value replaces or adds its key, and a null
    // removes the key altogether.
    Json rideRecord(const char* status, const Json& more) {
        Json ride = {{"type", 3},
                     {"status", status},
                     {"price", 30.0},
                     {"create_time", at(0)},
                     {"plan_start_time", at(2 * 3600)},
                     {"from_poi", {{"latitude", "39.908"}, {"longitude", "116.397"}, {"short_address", "天安门"}}},
                     {"to_poi", {{"latitude", "39.909"}, {"longitude", "116.460"}, {"short_address", "国贸"}}}};
        // Any status past "new" means a driver has answered, so the record gets a reply time as
        // well.
        if (std::string(status) != "new") ride["reply_time"] = at(0);
        for (const auto& [key, value] : more.items()) {
            if (value.is_null()) ride.erase(key);
            else ride[key] = value;
        }
        return ride;
    }
    // The driver's running ride and another passenger's new 1+1 ride.
    void place(const char* status, const Json& running = Json::object(), std::int64_t holder = 0) {
        // The two figures add up to the ride's price: 24.0 to pay and 6.0 saved make 30.0.
        Json mride = {{"mride_price_info", {{"mride_price", 24.0}, {"mride_save_price", 6.0}}}};
        Json r = rideRecord(status, mride);
        // Laid over last, so a row can take away what mride has just put in: a null
        // "mride_price_info" leaves the running ride without a 1+1 price.
        for (const auto& [key, value] : running.items()) {
            if (value.is_null()) r.erase(key);
            else r[key] = value;
        }
        // A holder of 0 stands for the logged-in driver. Both rides are put under fixed ids, so
        // calling place() again gives the next row a fresh start.
        server().world().putRide(kRunning, firstId, holder ? holder : driverId, r);
        // The ride to be grabbed has driver 0, as nobody holds it yet, and is the same whatever
        // the running ride looks like.
        server().world().putRide(kSecond, secondId, 0, rideRecord("new", mride));
    }
    Json grab(const std::string& last) {
        return driver.post("/BookingDriver/bidBookingRide",
                           {{"ride_id", std::to_string(kSecond)}, {"last_ride_id", last}, {"from_type", "4"}});
    }
    // Returns a copy, so editing it changes nothing in the world until it is handed to putRide().
    // The ride must exist, as the result is dereferenced unchecked.
    Json stored(std::int64_t id) { return *server().world().ride(id); }
    Json pushes() { return getJson(apiPort(), "/push/poll?device_token=first-device&after=0&wait=0")["messages"]; }

    std::int64_t firstId = 0, secondId = 0, driverId = 0, otherDriverId = 0;
    // Both clients are placeholders until SetUp() assigns the logged-in ones.
    OperatorClient first{0, ClientKeys::fromResources()};
    OperatorClient driver{0, ClientKeys::fromResources()};
};

TEST_F(RidePairsTest, OnlyTheDriversOwnRunningSameCityPricedRideTakesAPair) {
    // One running ride and the answer its grab must get. The overrides in running follow the rules
    // of place(), and {} there is a null Json, which iterates as empty and changes nothing.
    struct Row {
        const char* label;
        const char* status;
        Json running;
        std::int64_t holder;  // 0: the driver
        int code;
    };
    // Each refused row departs from the accepted "paid" or "replied" row in one respect, so the
    // 215 can be put down to that respect alone.
    const std::vector<Row> rows = {
        {"replied", "replied", {}, 0, 0},
        {"paid", "paid", {}, 0, 0},
        {"new", "new", {}, 0, 215},
        {"onride", "onride", {}, 0, 215},
        {"another driver's", "paid", {}, otherDriverId, 215},
        {"intercity", "paid", {{"type", 7}}, 0, 215},
        {"no 1+1 price", "paid", {{"mride_price_info", nullptr}}, 0, 215},
        {"already paired", "paid", {{"multi_ride", {{"id", 1}, {"ride_id1", kRunning}, {"ride_id2", 99}}}}, 0, 215},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        place(row.status, row.running, row.holder);
        EXPECT_EQ(grab(std::to_string(kRunning))["code"], row.code);
        const Json second = stored(kSecond);
        // A refusal must leave the second ride as it was: still "new" and with no pair, not taken
        // as a plain single ride.
        EXPECT_EQ(second.value("status", ""), row.code == 0 ? "replied" : "new");
        EXPECT_EQ(second.contains("multi_ride"), row.code == 0);
    }
    // A ride that is no number, or that does not exist.
    place("paid");
    // The running ride placed just above would qualify, so these refusals come from the id sent
    // and nothing else.
    EXPECT_EQ(grab("abc")["code"], 215);
    EXPECT_EQ(grab("999")["code"], 215);
    EXPECT_EQ(stored(kSecond).value("status", ""), "new");
}

TEST_F(RidePairsTest, APairJoinsBothRidesAndTellsTheFirstPassenger) {
    place("paid");
    ASSERT_EQ(grab(std::to_string(kRunning))["code"], 0);
    const Json running = stored(kRunning);
    const Json second = stored(kSecond);
    // The pair takes its id from the running ride, which is also ride_id1; the grabbed ride comes
    // second. Both rides must hold this identical record.
    const Json pair = {{"id", kRunning}, {"ride_id1", kRunning}, {"ride_id2", kSecond}};
    EXPECT_EQ(running["multi_ride"], pair);
    EXPECT_EQ(second["multi_ride"], pair);
    EXPECT_EQ(running.value("multi_ride_count", 0), 1);
    EXPECT_EQ(second.value("from_type", 0), 4);
    EXPECT_EQ(running.value("status", ""), "paid");
    bool told = false;
    // Other pushes may be waiting for the device too, so the loop looks for one that matches in
    // both type and ride. pushId is text, unlike the numeric ids in the pair.
    for (const Json& m : pushes()) {
        const Json extras = m["payload"].value("extras", Json::object());
        if (extras.value("pushInfoType", 0) == 101 && extras.value("pushId", "") == std::to_string(kRunning)) told = true;
    }
    EXPECT_TRUE(told);

    // The holder's repeat answers 0 and changes nothing.
    EXPECT_EQ(grab(std::to_string(kRunning))["code"], 0);
    // A count still at 1 shows that the repeated grab was not joined a second time.
    EXPECT_EQ(stored(kRunning).value("multi_ride_count", 0), 1);

    // The detail hands out the pair whole, "onride" once both rides are.
    Json detail = driver.post("/BookingDriver/getRideOrderDetail", {{"ride_id", std::to_string(kRunning)}});
    ASSERT_EQ(detail["code"], 0);
    const Json shown = detail["ride"]["multi_ride"];
    EXPECT_EQ(shown["ride_id1"], kRunning);
    EXPECT_EQ(shown["ride_id2"], kSecond);
    // One ride is "paid" and the other "replied" at this point, and the pair shows "replied".
    EXPECT_EQ(shown["status"], "replied");
    EXPECT_EQ(shown["passenger1"]["name"], "乘客小王");
    EXPECT_EQ(shown["passenger2"]["name"], "乘客小张");
    EXPECT_EQ(shown["map_line2"]["from_poi"]["short_address"], "天安门");
    // Both rides are moved on directly in the world. putRide() takes the parties anew, so each id
    // has to go back with its own passenger.
    for (std::int64_t id : {kRunning, kSecond}) {
        Json ride = stored(id);
        ride["status"] = "onride";
        server().world().putRide(id, id == kRunning ? firstId : secondId, driverId, ride);
    }
    // Asked through the second ride this time, so the pair is read from its other end.
    detail = driver.post("/BookingDriver/getRideOrderDetail", {{"ride_id", std::to_string(kSecond)}});
    EXPECT_EQ(detail["ride"]["multi_ride"]["status"], "onride");
}

TEST_F(RidePairsTest, AScenarioSetsTheFollowLimitAndTheList) {
    const std::string file = std::filesystem::path(defaultScenarioPath()).parent_path().string() + "/trip.json";
    ASSERT_EQ(postJson(apiPort(), "/__sim/reset", {{"scenario", file}})["code"], 0);
    // Login and cid lookup come after the reset, so both belong to the world of trip.json and not
    // to the one SetUp() used.
    OperatorClient full = logIn("13800000005", "abc123");
    const std::string passengerCid = server().world().userByPhone("13800000001")->cid;
    const Json reply = full.post("/BookingDriver/addWatchedPassenger", {{"passenger_cid", passengerCid}});
    EXPECT_EQ(reply["code"], 1632);
    EXPECT_EQ(reply["message"], "您的关注人数已满");
    // Another driver of the same scenario has room.
    OperatorClient roomy = logIn("13800000002", "abc123");
    EXPECT_EQ(roomy.post("/BookingDriver/addWatchedPassenger", {{"passenger_cid", passengerCid}})["code"], 0);
}

}  // namespace
}  // namespace simtest
