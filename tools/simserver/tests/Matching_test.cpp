// The matching module and the ride state machine: grabbing (who may, once, of two at once one),
// the lists with their radii, windows, sorts, filters and paging, the caller's own rides left
// out, refusals (another's ride, a wrong "user_cid", a full follow list, no shakes left), the
// 1+1 switch, lines, follows, shakes and industries, and the control calls.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "tools/simserver/core/Secrets.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/matching/MatchingRules.h"
#include "tools/simserver/ride/RideChanges.h"
#include "tools/simserver/ride/RideStates.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;
using simserver::User;

// Places near 天安门 in Beijing: about 1.1 km per 0.01 degree of latitude.
constexpr double kHomeLat = 39.90, kHomeLon = 116.40;
// Work lies 0.09 degrees north and 0.10 degrees west of home, about 10 km by 8.5 km, so roughly 13
// km apart. The tests shift one end by 0.01 to 0.2 degrees to land inside or outside a radius.
constexpr double kWorkLat = 39.99, kWorkLon = 116.30;

Json place(double lat, double lon, const std::string& name) {
    char la[32], lo[32];
    std::snprintf(la, sizeof la, "%.6f", lat);
    std::snprintf(lo, sizeof lo, "%.6f", lon);
    return {{"latitude", la}, {"longitude", lo}, {"short_address", name}, {"long_address", "北京市" + name}, {"business", ""}};
}

// Users, rides and routes go straight into the server's world while the calls under test go over
// HTTP. That lets a test start from a state such as a ride grabbed two hours ago without playing
// out the steps that lead to it.
class MatchingTest : public SimFixture {
protected:
    // The lists are checked against the rides and routes each test makes: the default
    // scenario's own go first.
    void SetUp() override {
        // The base comes first, because world() goes through the server that it sets up. Only
        // rides and routes are cleared afterwards; other scenario data, such as the industries
        // read further down, stays.
        SimFixture::SetUp();
        ASSERT_TRUE(world().database().run("DELETE FROM rides"));
        ASSERT_TRUE(world().database().run("DELETE FROM routes"));
    }
    simserver::World& world() { return server().world(); }
    // This is the server's clock, not the machine's. The two part when a test advances the server
    // through the control call, so every planned or stored time here has to be built from this
    // one.
    double now() { return server().clock().now(); }
    // A negative offset gives a time in the past: at(-60) is a start one minute ago.
    std::string at(double secondsFromNow) { return simserver::Clock::compactTime(now() + secondsFromNow); }

    // A verified value of 3 makes a driver who may grab; 1 is refused as uncertified. The display
    // name is taken from the eighth digit on, so 13900000001 becomes 用户0001, and a phone shorter
    // than seven characters would make substr throw. Home and work stay unset unless given, and
    // without them a driver has no commute to match.
    User user(const std::string& phone, const std::string& gender = "2", int verified = 0, std::optional<Json> home = std::nullopt,
              std::optional<Json> work = std::nullopt) {
        auto made = world().createUser(phone, "", "用户" + phone.substr(7), gender, verified == 3 ? 2 : 1);
        EXPECT_TRUE(made) << phone;
        made->driver = {{"allVerified", verified}, {"cartypename", "大众 朗逸"}};
        if (home) made->profile["living_point"] = *home;
        if (work) made->profile["working_point"] = *work;
        // Stored without a colon; the same-way driver list is expected to show it as "08:30".
        made->profile["onwork_time"] = "0830";
        // The fields above were set only on the returned object, so it has to be written back
        // before the server can see them.
        world().saveUser(*made);
        return *made;
    }
    // Logs in through the control call and returns a client holding the token. The position is not
    // kept in the client but in the fixture, and each call overwrites it: after as(a, somewhere)
    // and then as(b), post() sends no position for either client.
    OperatorClient as(const User& u, std::optional<std::pair<double, double>> position = std::nullopt) {
        auto session = postJson(apiPort(), "/__sim/session", {{"phone", u.phone}});
        OperatorClient c = client();
        c.token = session.value("token", "");
        position_ = position;
        return c;
    }
    // Sends with the client information's position when the client was made with one.
    Json post(OperatorClient& c, const std::string& path, Params params = {}) {
        // Only this wrapper adds the position. A direct c.post() goes out without one, which the
        // tests use to tell a position sent with the request from one the server remembers.
        Tamper tamper;
        if (position_) {
            tamper.infoJson = Json{{"latitude", std::to_string(position_->first)}, {"longitude", std::to_string(position_->second)},
                                   {"version", "4.4.0"}, {"mobiletype", "1"}}
                                  .dump();
        }
        return c.post(path, params, tamper);
    }
    // Stores a ride with sensible defaults: same-city type 3, new, starting in an hour, created
    // ten minutes ago, home to work for 30. A test names only what differs. A driver of 0 means
    // that nobody holds the ride.
    void ride(std::int64_t id, const User& passenger, Json record, std::int64_t driver = 0) {
        Json full = {{"type", 3},
                     {"status", "new"},
                     {"plan_start_time", at(3600)},
                     {"create_time", at(-600)},
                     {"price", 30},
                     {"from_poi", place(kHomeLat, kHomeLon, "家附近")},
                     {"to_poi", place(kWorkLat, kWorkLon, "公司附近")}};
        // Fields are replaced whole at the top level, with no deeper merge, so a test that changes
        // from_poi must give a complete place. Keys without a default, such as reply_time, are
        // simply added.
        for (const auto& [key, value] : record.items()) full[key] = value;
        // A failed ASSERT leaves only this helper, not the test that called it, so the failure is
        // recorded and the test runs on.
        ASSERT_TRUE(world().putRide(id, passenger.id, driver, full));
    }
    // Keeps the order of the reply, so comparing with a vector also checks the sorting. A reply
    // without a list reads as empty, and an item without an id reads as 0; where a refusal must be
    // told from an empty list, the code has to be checked as well.
    static std::vector<std::int64_t> ids(const Json& reply) {
        std::vector<std::int64_t> out;
        for (const auto& item : reply.value("list", Json::array())) out.push_back(item.value("id", std::int64_t{0}));
        return out;
    }
    // Reads from the start (after=0) without waiting (wait=0). Polling does not use messages up,
    // so the count is the total since the device was registered and not what is new since the last
    // poll.
    std::vector<Json> pushesOf(const std::string& device) {
        auto reply = getJson(apiPort(), "/push/poll?device_token=" + device + "&after=0&wait=0");
        return reply.value("messages", Json::array()).get<std::vector<Json>>();
    }

    // Shared by all clients of a test: set by the latest as(), read by post().
    std::optional<std::pair<double, double>> position_;
};

// Refusals run first, on rides that must come through them unchanged; then one driver wins,
// repeats the grab and keeps the ride against a second driver; last, pairs of drivers race for
// fresh rides.
TEST_F(MatchingTest, OnlyACertifiedDriverGrabsANewRideOnceAndOfTwoAtOnceOneWins) {
    const User passenger = user("13900000001");
    const User driver = user("13900000002", "1", 3);
    const User other = user("13900000003", "1", 3);
    const User uncertified = user("13900000004", "1", 1);
    const User blocked = user("13900000005", "1", 3);
    // The passenger is the one who blocks, so the order of the two ids matters.
    world().addToBlacklist(passenger.id, blocked.id);
    // The device has to be known before the grab, as the pushes are read back under its name.
    world().registerDevice("passenger-device", "", "", passenger.id);
    ride(9001, passenger, {});
    // Type 7 is intercity and the default 3 is same-city. Each has its own grab path, and the
    // wrong pairing is refused in both directions.
    ride(9002, passenger, {{"type", 7}});
    ride(9003, passenger, {{"status", "cancelled"}});
    OperatorClient d = as(driver);

    struct Refusal {
        const char* what;
        User who;
        const char* path;
        std::int64_t rideId;
        int code;
        // Left empty where the wording does not matter; then only the code is compared.
        std::string message;
    };
    const std::vector<Refusal> refusals = {
        {"an uncertified driver", uncertified, "/BookingDriver/bidBookingRide", 9001, 215, "您还未完成车主认证，无法抢单"},
        {"the ride's passenger", passenger, "/BookingDriver/bidBookingRide", 9001, 215, "不能抢自己的订单"},
        {"a driver the passenger blocked", blocked, "/BookingDriver/bidBookingRide", 9001, 215, "无法抢该订单"},
        {"a same-city ride on the intercity path", driver, "/BookingDriver/bidBookingInterCityRide", 9001, 215, ""},
        {"an intercity ride on the same-city path", driver, "/BookingDriver/bidBookingRide", 9002, 215, ""},
        {"a cancelled ride", driver, "/BookingDriver/bidBookingRide", 9003, 215, "订单已被取消啦"},
        {"an unknown ride", driver, "/BookingDriver/bidBookingRide", 777, 215, "订单不存在"},
    };
    // Each row logs in as its own user, since the server judges the grab by the session's token.
    for (const auto& r : refusals) {
        OperatorClient c = as(r.who);
        auto reply = c.post(r.path, {{"ride_id", std::to_string(r.rideId)}});
        EXPECT_EQ(reply["code"], r.code) << r.what << " " << reply.dump();
        if (!r.message.empty()) {
            EXPECT_EQ(reply["message"], r.message) << r.what;
        }
    }
    // This driver could grab 9001. It is the "user_cid" naming someone else that gives 216, while
    // an id that is not a number on the next line gives 215.
    EXPECT_EQ(d.post("/BookingDriver/bidBookingRide", {{"ride_id", "9001"}, {"user_cid", other.cid}})["code"], 216);
    EXPECT_EQ(d.post("/BookingDriver/bidBookingRide", {{"ride_id", "x"}})["code"], 215);
    // Ride 9001 was the target of most refusals, so it must still be new and its passenger must
    // have heard nothing. The grab below relies on this clean start.
    EXPECT_EQ(simserver::loadRide(world(), 9001)->status(), "new");
    EXPECT_TRUE(pushesOf("passenger-device").empty());

    // The grab: replied, stamped, the passenger told (102); the holder again: 0, nothing new.
    auto grab = d.post("/BookingDriver/bidBookingRide", {{"ride_id", "9001"}, {"user_cid", driver.cid}});
    ASSERT_EQ(grab["code"], 0) << grab.dump();
    // Loaded again from the world, so the stored ride is checked and not just the reply.
    auto held = simserver::loadRide(world(), 9001);
    EXPECT_EQ(held->status(), "replied");
    EXPECT_EQ(held->driverId, driver.id);
    auto replied = simserver::compactTimeSeconds(held->record.value("reply_time", ""));
    // The stamp must parse before it is read on the next line. The 5 seconds there allow for the
    // time between the grab and the check.
    ASSERT_TRUE(replied);
    EXPECT_NEAR(*replied, now(), 5);
    auto pushes = pushesOf("passenger-device");
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0]["payload"]["extras"]["pushInfoType"], 102);
    EXPECT_EQ(pushes[0]["payload"]["extras"]["pushId"], "9001");
    // The holder's second grab gets the same 0 as the first, so a client may repeat a request
    // whose answer it lost. The push count staying at 1 shows that the passenger is not told
    // twice.
    EXPECT_EQ(d.post("/BookingDriver/bidBookingRide", {{"ride_id", "9001"}})["code"], 0);
    EXPECT_EQ(pushesOf("passenger-device").size(), 1u);
    auto late = as(other).post("/BookingDriver/bidBookingRide", {{"ride_id", "9001"}});
    EXPECT_EQ(late["code"], 215);
    EXPECT_EQ(late["message"], "订单已被抢走啦");
    EXPECT_EQ(simserver::loadRide(world(), 9001)->driverId, driver.id);

    // Two drivers at once, many times over: exactly one holds each ride.
    for (int round = 0; round < 10; ++round) {
        // A new ride for each round, 9100 to 9109, because a ride that has been grabbed can no
        // longer be won.
        const std::int64_t id = 9100 + round;
        ride(id, passenger, {});
        // Both threads may add to it, so it has to be atomic: a plain int could lose an increment
        // and hide a double win.
        std::atomic<int> wins{0};
        auto race = [&](const User& who) {
            OperatorClient c = as(who);
            if (c.post("/BookingDriver/bidBookingRide", {{"ride_id", std::to_string(id)}})["code"] == 0) ++wins;
        };
        std::thread a(race, driver), b(race, other);
        // Both threads are joined before anything is checked, since the lambda refers to this
        // round's id and counter, which end with the round.
        a.join();
        b.join();
        // Exactly one, so a round in which both drivers are refused fails just like one in which
        // both win.
        EXPECT_EQ(wins.load(), 1) << id;
        auto after = simserver::loadRide(world(), id);
        EXPECT_TRUE(after->driverId == driver.id || after->driverId == other.id);
    }
    // A move the machine does not list changes nothing.
    auto unknown = simserver::applyRideMove(server().context(), "teleport", 9002, driver);
    // The move is applied on the server's context and not through a request. Its result holds the
    // reply and, apart from that, whether the ride was changed; callers can see both.
    EXPECT_EQ(unknown.reply.code, 215);
    EXPECT_FALSE(unknown.changed);
}

// Nine rides each differ from a perfect match in one respect or a few, so the ids that come back
// show which differences exclude a ride. Ride type 1 asks for home to work and type 2 for the way
// back.
TEST_F(MatchingTest, TheHallListsCommutersByHowWellTheyFitOpenOnesFirst) {
    const User driver = user("13900000010", "1", 3, place(kHomeLat, kHomeLon, "家"), place(kWorkLat, kWorkLon, "公司"));
    const User passenger = user("13900000011", "2");
    // Close (level 2), fair (level 1), too far, the wrong way, departed, grabbed just now (grey),
    // grabbed long ago, another kind, the driver's own.
    ride(1, passenger, {{"plan_start_time", at(7200)}});
    // 0.03 degrees is about 3.3 km from home: still listed, but at level 1 where the exact match
    // has level 2.
    ride(2, passenger, {{"from_poi", place(kHomeLat + 0.03, kHomeLon, "稍远")}, {"plan_start_time", at(3600)}});
    // 0.2 degrees is about 22 km, past the radius.
    ride(3, passenger, {{"from_poi", place(kHomeLat + 0.2, kHomeLon, "太远")}});
    // The two ends are swapped, so this ride is missing from ride type 1 and is the only one under
    // type 2.
    ride(4, passenger, {{"from_poi", place(kWorkLat, kWorkLon, "公司")}, {"to_poi", place(kHomeLat, kHomeLon, "家")}});
    ride(5, passenger, {{"plan_start_time", at(-60)}});
    // The holder is an id other than the caller's. Five minutes after the grab the ride is still
    // listed, while ride 7, grabbed two hours ago, is gone.
    ride(6, passenger, {{"status", "replied"}, {"reply_time", at(-300)}}, driver.id + 100);
    ride(7, passenger, {{"status", "replied"}, {"reply_time", at(-7200)}});
    ride(8, passenger, {{"type", 21}});
    ride(9, driver, {});
    OperatorClient c = as(driver);
    auto toWork = c.post("/BookingDriver/getBookingRideList", {{"ride_type", "1"}, {"page", "1"}, {"page_size", "20"}});
    ASSERT_EQ(toWork["code"], 0) << toWork.dump();
    // Ride 2 leads with a start in 3600 seconds against 7200 for ride 1, although its level is the
    // lower one. Ride 6 starts in 3600 seconds too but comes last because it is taken.
    EXPECT_EQ(ids(toWork), (std::vector<std::int64_t>{2, 1, 6}));
    // The total counts what is left after filtering, not the nine stored rides.
    EXPECT_EQ(toWork["total_count"], 3);
    EXPECT_EQ(toWork["list"][0]["match_level"], 1);
    EXPECT_EQ(toWork["list"][1]["match_level"], 2);
    EXPECT_EQ(ids(c.post("/BookingDriver/getBookingRideList", {{"ride_type", "2"}})), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(c.post("/BookingDriver/getBookingRideList", {{"ride_type", "3"}})["code"], 215);
    // Without a home and work there is nothing to fit.
    const User homeless = user("13900000012", "1", 3);
    // This driver is certified, so it is the missing home and work that leave the list empty.
    EXPECT_TRUE(as(homeless).post("/BookingDriver/getBookingRideList", {{"ride_type", "1"}})["list"].empty());
}

// Five equal rides and one table of requests: every accepted row must report the same total
// whatever its page holds, and every refused row must give its code.
TEST_F(MatchingTest, PagesAndRefusalsOfEveryList) {
    const User driver = user("13900000020", "1", 3);
    const User passenger = user("13900000021", "2");
    // The rides start a minute apart in the order of their ids, so sorting by start time gives 100
    // to 104 and the content of each page is known.
    for (int i = 0; i < 5; ++i) ride(100 + i, passenger, {{"plan_start_time", at(3600 + i * 60)}});
    // The position stands in for a centre, which the accepted rows leave out. It reaches the
    // server only through post().
    OperatorClient c = as(driver, std::make_pair(kHomeLat, kHomeLon));
    struct Row {
        Params params;
        int code;
        std::vector<std::int64_t> list;
    };
    // With two to a page, page 3 skips four rides and holds just 104, and page 4 skips six and is
    // empty, which is no error. Sizes 0 and 51 are not refused and still give all five. A page of
    // 0, text or fractions as numbers, and unknown sort or filter names get 215.
    const std::vector<Row> rows = {
        {{{"page", "1"}, {"page_size", "2"}, {"order_by", "plan_start_time_asc"}}, 0, {100, 101}},
        {{{"page", "3"}, {"page_size", "2"}, {"order_by", "plan_start_time_asc"}}, 0, {104}},
        {{{"page", "4"}, {"page_size", "2"}}, 0, {}},
        {{{"page", "1"}, {"page_size", "0"}, {"order_by", "plan_start_time_asc"}}, 0, {100, 101, 102, 103, 104}},
        {{{"page", "1"}, {"page_size", "51"}}, 0, {100, 101, 102, 103, 104}},
        {{{"page", "0"}}, 215, {}},
        {{{"page", "x"}}, 215, {}},
        {{{"page_size", "2.5"}}, 215, {}},
        {{{"order_by", "price"}}, 215, {}},
        {{{"filter_by", "nobody"}}, 215, {}},
        {{{"user_cid", passenger.cid}}, 216, {}},
        {{{"center_latitude", "north"}, {"center_longitude", "116.4"}}, 215, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Json(row.params).dump());
        auto reply = post(c, "/BookingDriver/getNearbyBookingRideList", row.params);
        EXPECT_EQ(reply["code"], row.code) << reply.dump();
        if (row.code == 0) {
            // Some accepted rows name no sort order, so both sides are sorted first: this checks
            // which rides are on a page, not how they are arranged. The order itself is covered by
            // the next test.
            auto got = ids(reply);
            std::sort(got.begin(), got.end());
            auto want = row.list;
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want);
            // Counted before paging, so it is 5 even on the empty fourth page.
            EXPECT_EQ(reply["total_count"], 5);
        }
    }
}

// The rides are placed so that each sort gives an order that can be worked out by hand, with a
// taken ride at the very centre to show that being open counts before being near.
TEST_F(MatchingTest, NearbyOrdersSortFilterAndLeaveTheCallersOwnOut) {
    const User driver = user("13900000030", "1", 3);
    const User woman = user("13900000031", "2");
    const User man = user("13900000032", "1");
    // About 5.5 km away, starting in 10 minutes, with a thanks fee of 5. Ride 2 is about 1.1 km
    // away, starts in 50 minutes and has no fee, so distance puts 2 first while start time and fee
    // put 1 first.
    ride(1, woman, {{"from_poi", place(kHomeLat + 0.05, kHomeLon, "五公里")}, {"thanks_price", 5}, {"plan_start_time", at(600)}});
    ride(2, man, {{"from_poi", place(kHomeLat + 0.01, kHomeLon, "一公里")}, {"plan_start_time", at(3000)}});
    ride(3, woman, {{"from_poi", place(kHomeLat + 0.2, kHomeLon, "二十公里")}});
    // The caller's own ride starts at the centre and would otherwise lead the list.
    ride(4, driver, {});
    const User holder = user("13900000033", "1", 3);
    // At distance 0, this one would be first if the sort looked at distance alone. It was taken
    // two minutes ago, so it is still shown, but behind the open rides.
    ride(5, man, {{"status", "replied"}, {"reply_time", at(-120)}, {"from_poi", place(kHomeLat, kHomeLon, "原地")}}, holder.id);
    OperatorClient c = as(driver);
    const Params centre = {{"center_latitude", "39.900000"}, {"center_longitude", "116.400000"}};
    // Sends the fixed centre plus the given parameters through c.post(), so no position goes along
    // and the distances depend on the centre alone.
    auto with = [&](Params extra) {
        Params all = centre;
        all.insert(all.end(), extra.begin(), extra.end());
        return ids(c.post("/BookingDriver/getNearbyBookingRideList", all));
    };
    EXPECT_EQ(with({}), (std::vector<std::int64_t>{2, 1, 5}));
    EXPECT_EQ(with({{"order_by", "plan_start_time_asc"}}), (std::vector<std::int64_t>{1, 2, 5}));
    EXPECT_EQ(with({{"order_by", "tip_desc"}}), (std::vector<std::int64_t>{1, 2, 5}));
    // The filter goes by the passenger's gender, not the driver's: ride 1 is the only one in range
    // with a female passenger.
    EXPECT_EQ(with({{"filter_by", "female"}}), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(with({{"filter_by", "male"}, {"order_by", "distance_asc"}}), (std::vector<std::int64_t>{2, 5}));
    // For these rides the map filter gives the same list as no filter.
    EXPECT_EQ(with({{"filter_by", "map"}, {"page", "1"}, {"page_size", "40"}}), (std::vector<std::int64_t>{2, 1, 5}));
    // Without a centre the caller's last position counts; with neither, nothing.
    EXPECT_TRUE(ids(c.post("/BookingDriver/getNearbyBookingRideList", {})).empty());
    // A second session of the same driver, this time with a position. The empty result above had
    // to come first, because the server knows the position once this client has sent it.
    OperatorClient located = as(driver, std::make_pair(kHomeLat, kHomeLon));
    EXPECT_EQ(ids(post(located, "/BookingDriver/getNearbyBookingRideList")), (std::vector<std::int64_t>{2, 1, 5}));
    // The first client still sends none, yet now gets the full list: the position is remembered
    // for the user and not for the request that brought it.
    EXPECT_EQ(ids(c.post("/BookingDriver/getNearbyBookingRideList", {})), (std::vector<std::int64_t>{2, 1, 5}));

    // Items: masked phones, the thanks fee's text, the driver once taken.
    auto reply = c.post("/BookingDriver/getNearbyBookingRideList", centre);
    for (const auto& item : reply["list"]) {
        const std::string phone = item["passenger_user_info"]["phone"];
        // The first three digits stay and the other eight become stars, so 13900000031 is shown as
        // 139********.
        EXPECT_EQ(phone.substr(3), "********") << phone;
        if (item["id"] == 1) {
            EXPECT_EQ(item["priceText"], "含感谢费5元");
        }
        if (item["id"] == 2) {
            EXPECT_EQ(item["priceText"], "");
        }
        // The comparison works both ways: the driver must be there for ride 5, which is taken, and
        // must be absent from the open rides.
        EXPECT_EQ(item.contains("driver_user_info"), item["id"] == 5);
    }
}

// Four lists share one set of rides: a passenger's nearby list, tourism rides by scene or
// destination, the rides of followed passengers, and 1+1 rides that go with a driver's running
// ride.
TEST_F(MatchingTest, PassengerSideListsSceneFollowedAndOnePlusOne) {
    const User me = user("13900000040", "2");
    const User other = user("13900000041", "1");
    const User driver = user("13900000042", "1", 3);
    ride(1, other, {{"status", "paid"}});
    ride(2, other, {{"status", "cancelled"}});
    ride(3, me, {});
    // Type 21 is a tourism ride, and the scene's id sits inside tourism_info. Ride 5 ends about
    // 1.5 km from here and names no scene; ride 6 ends more than 100 km away.
    ride(4, other, {{"type", 21}, {"to_poi", place(30.25, 120.15, "西湖")}, {"tourism_info", {{"scene", {{"id", 12}}}}}});
    ride(5, other, {{"type", 21}, {"to_poi", place(30.26, 120.16, "西湖边")}});
    ride(6, other, {{"type", 21}, {"to_poi", place(31.0, 121.0, "别处")}});
    OperatorClient passenger = as(me, std::make_pair(kHomeLat, kHomeLon));
    // A paid ride of another passenger is listed here. The cancelled one, the caller's own and the
    // three tourism rides are not.
    EXPECT_EQ(ids(post(passenger, "/BookingPassenger/getNearbyRideList")), (std::vector<std::int64_t>{1}));
    OperatorClient d = as(driver);
    auto scene = [&](Params params) { return ids(d.post("/BookingDriver/getTourismRideList", params)); };
    // The scene's id decides and not the distance, so ride 5 stays out although it ends close by.
    // Empty plan times count as not given.
    EXPECT_EQ(scene({{"scene_id", "12"}, {"plan_start_time", ""}, {"plan_return_time", ""}}), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(scene({{"end_latitude", "30.250000"}, {"end_longitude", "120.150000"}}), (std::vector<std::int64_t>{4, 5}));
    // With neither a scene nor an end point nothing is narrowed down, and all three tourism rides
    // come back.
    EXPECT_EQ(scene({}).size(), 3u);
    EXPECT_EQ(d.post("/BookingDriver/getTourismRideList", {{"scene_id", "west"}})["code"], 215);

    // Followed passengers' open rides.
    EXPECT_TRUE(ids(d.post("/BookingDriver/getWatchedRideOrderList", {})).empty());
    ASSERT_EQ(d.post("/BookingDriver/addWatchedPassenger", {{"passenger_cid", other.cid}})["code"], 0);
    // Rides 1 and 2 belong to the same followed passenger but are paid and cancelled, so they are
    // no longer open.
    EXPECT_EQ(ids(d.post("/BookingDriver/getWatchedRideOrderList", {})), (std::vector<std::int64_t>{4, 5, 6}));

    // 1+1 rides near the driver's running ride: its own id, another's, none.
    ride(20, me, {{"status", "replied"}}, driver.id);
    // The stored 1+1 prices mark a ride as open to sharing. Ride 22 runs the same way without them
    // and is left out; ride 23 has them but ends over 1,000 km from where ride 20 does.
    ride(21, other, {{"mride_price_info", simserver::multiRidePrices(30)}});
    ride(22, other, {});
    ride(23, other, {{"mride_price_info", simserver::multiRidePrices(30)}, {"to_poi", place(30.0, 120.0, "远方")}});
    EXPECT_EQ(ids(d.post("/BookingDriver/getMultiRideList", {{"last_ride_id", "20"}})), (std::vector<std::int64_t>{21}));
    // Without "last_ride_id" the server finds the driver's running ride, number 20, by itself and
    // gives the same answer.
    EXPECT_EQ(ids(d.post("/BookingDriver/getMultiRideList", {})), (std::vector<std::int64_t>{21}));
    // Ride 1 exists but is not this driver's, hence 216; ride 999 does not exist, hence 215.
    EXPECT_EQ(d.post("/BookingDriver/getMultiRideList", {{"last_ride_id", "1"}})["code"], 216);
    EXPECT_EQ(d.post("/BookingDriver/getMultiRideList", {{"last_ride_id", "999"}})["code"], 215);
}

// Starts from a ride of the caller's own and looks both for other rides along it and for certified
// drivers whose commute runs along it in either direction.
TEST_F(MatchingTest, SameWayRidesAndDriversOfTheCallersRide) {
    const User me = user("13900000050", "2");
    const User other = user("13900000051", "1");
    const User nearDriver = user("13900000052", "1", 3, place(kHomeLat, kHomeLon, "家"), place(kWorkLat, kWorkLon, "公司"));
    // Home and work are swapped. Such a driver still counts as going the same way, but comes after
    // the one who commutes in the ride's direction.
    const User backwardDriver = user("13900000053", "2", 3, place(kWorkLat, kWorkLon, "公司"), place(kHomeLat, kHomeLon, "家"));
    user("13900000054", "1", 1, place(kHomeLat, kHomeLon, "家"), place(kWorkLat, kWorkLon, "公司"));  // not certified
    user("13900000055", "1", 3, place(35.0, 110.0, "远"), place(kWorkLat, kWorkLon, "公司"));          // too far
    ride(1, me, {});
    ride(2, other, {});
    ride(3, other, {{"type", 7}});
    // About 11 km from the start of ride 1, which is out of range here.
    ride(4, other, {{"from_poi", place(kHomeLat + 0.1, kHomeLon, "十公里")}});
    // Already grabbed but still listed: for this list a taken ride counts as going the same way.
    ride(5, other, {{"status", "replied"}});
    OperatorClient c = as(me);
    EXPECT_EQ(ids(c.post("/BookingPassenger/getSameWayRides", {{"ride_id", "1"}})), (std::vector<std::int64_t>{2, 5}));
    auto drivers = c.post("/BookingPassenger/getSameWayDriverList", {{"ride_id", "1"}, {"page", "1"}, {"page_size", "4"}});
    ASSERT_EQ(drivers["code"], 0) << drivers.dump();
    std::vector<std::string> cids;
    for (const auto& d : drivers["list"]) cids.push_back(d["driver_info"]["cid"]);
    EXPECT_EQ(cids, (std::vector<std::string>{nearDriver.cid, backwardDriver.cid}));
    const Json& first = drivers["list"][0];
    // A number in the reply, although the user was created with the text "1".
    EXPECT_EQ(first["driver_info"]["gender"], 1);
    EXPECT_EQ(first["start_point"]["short_address"], "家");
    EXPECT_EQ(first["general_start_time"], "08:30");
    // The phone is left out altogether here, not masked as in the nearby list.
    EXPECT_FALSE(first["driver_info"].contains("phone"));
    for (const char* path : {"/BookingPassenger/getSameWayRides", "/BookingPassenger/getSameWayDriverList"}) {
        EXPECT_EQ(c.post(path, {{"ride_id", "2"}})["code"], 216) << path;
        EXPECT_EQ(c.post(path, {{"ride_id", "404"}})["code"], 215) << path;
        // The codes keep to one pattern: 201 when a needed parameter is missing, 215 when its
        // value is unusable or names nothing, 216 when it names something of another user's.
        EXPECT_EQ(c.post(path, {})["code"], 201) << path;
    }
}

// One set of routes is searched by position and by a passenger's ride, and then the other way
// round, one set of rides is searched by a route. Each unwanted route or ride has its own reason
// to be missing.
TEST_F(MatchingTest, RouteListsSearchingRoutesSameWayRoutesAndTheRidesOfARoute) {
    const User me = user("13900000060", "2");
    const User other = user("13900000061", "1");
    const User driver = user("13900000062", "1", 3);
    const User farDriver = user("13900000063", "1", 3);
    // Stores a route whose start is given in seconds from now; a negative value makes one that has
    // already left.
    auto route = [&](const User& owner, int type, double startsIn, Json start, Json end, bool cancelled = false) {
        // The start is passed twice, as a number and as text in the record, both worked out from
        // the same offset so that they agree.
        const std::int64_t id = world().addRoute(owner.id, type, now() + startsIn,
                                                 {{"plan_start_time", at(startsIn)}, {"start_point", start}, {"end_point", end}});
        EXPECT_NE(id, 0);
        if (cancelled) {
            // Cancelling is a change to the stored row: read it, set the flag, write it back.
            auto row = world().route(id);
            row->cancelled = true;
            world().updateRoute(*row);
        }
        return id;
    };
    const Json home = place(kHomeLat, kHomeLon, "家"), work = place(kWorkLat, kWorkLon, "公司");
    const std::int64_t fits = route(driver, 3, 7200, home, work);
    // Starts about 22 km from the caller, so it is out of range in both searches. Later its id
    // serves as the route of another driver.
    const std::int64_t far = route(farDriver, 3, 7200, place(kHomeLat + 0.2, kHomeLon, "二十公里"), work);
    route(driver, 3, -60, home, work);                       // left already
    route(driver, 3, 7200, home, work, true);                // cancelled
    const std::int64_t tourism = route(driver, 21, 7200, home, place(39.95, 116.45, "景区"));
    const std::int64_t intercity = route(driver, 7, 7200, home, place(39.08, 117.20, "天津"));
    // It has the same ends and start time as the route that is found, so only its owner can be the
    // reason it is missing.
    const std::int64_t mine = route(me, 3, 7200, home, work);  // the caller's own never shows
    ride(1, me, {});
    ride(2, other, {});
    // Ends about 2.4 km from the end of the intercity route and starts where it does, so it fits.
    // Ride 4 is of the same type but starts in 上海.
    ride(3, other, {{"type", 7}, {"to_poi", place(39.10, 117.21, "天津站")}});
    ride(4, other, {{"type", 7}, {"from_poi", place(31.23, 121.47, "上海")}});
    ride(5, other, {{"status", "replied"}});
    ride(6, other, {{"from_poi", place(kHomeLat + 0.1, kHomeLon, "十公里")}});
    // Type 1 is matched by a route of type 3 as well, so this ride is expected beside those of
    // type 3.
    ride(7, other, {{"type", 1}});

    // The id of a route sits one level deeper than that of a ride, under route_info, so ids()
    // cannot be used here.
    auto routeIds = [](const Json& reply) {
        std::vector<std::int64_t> out;
        for (const auto& item : reply.value("list", Json::array())) out.push_back(item["route_info"].value("id", std::int64_t{0}));
        return out;
    };
    OperatorClient near = as(me, std::make_pair(kHomeLat, kHomeLon));
    auto searching = post(near, "/Route/searchRouteList", {{"route_type", "3"}});
    ASSERT_EQ(searching["code"], 0) << searching.dump();
    EXPECT_EQ(routeIds(searching), (std::vector<std::int64_t>{fits}));
    const Json& item = searching["list"][0];
    EXPECT_EQ(item["driver_user_info"]["cid"], driver.cid);
    EXPECT_EQ(item["driver_user_info"]["car_info"]["cartypename"], "大众 朗逸");
    EXPECT_EQ(item["driver_user_info"]["phone"], "139********");
    // The timeout is the number of seconds until the start. It began at 7200, and the bound leaves
    // 200 seconds for the test to get here.
    EXPECT_GT(item["route_info"]["timeout"].get<long long>(), 7000);
    EXPECT_EQ(routeIds(post(near, "/Route/searchRouteList", {{"route_type", "21"}})), (std::vector<std::int64_t>{tourism}));
    EXPECT_EQ(routeIds(post(near, "/Route/searchRouteList", {{"route_type", "7"}})), (std::vector<std::int64_t>{intercity}));
    EXPECT_EQ(post(near, "/Route/searchRouteList", {{"route_type", "5"}})["code"], 215);
    // Without a known position no same-city route is near (the caller above has one now).
    OperatorClient unplaced = as(other);
    // This user has sent no position before, and none goes along now, so there is no place to
    // measure from.
    EXPECT_TRUE(routeIds(unplaced.post("/Route/searchRouteList", {{"route_type", "3"}})).empty());
    OperatorClient nowhere = as(me);

    // This search measures from the ride's ends and not from the caller, so a client that sends no
    // position will do.
    EXPECT_EQ(routeIds(nowhere.post("/Route/getSameWayRouteList", {{"ride_id", "1"}})), (std::vector<std::int64_t>{fits}));
    EXPECT_EQ(nowhere.post("/Route/getSameWayRouteList", {{"ride_id", "2"}})["code"], 216);
    (void)far;
    (void)mine;

    OperatorClient d = as(driver);
    auto byRoute = d.post("/BookingDriver/getRideListByRoute", {{"route_id", std::to_string(fits)}, {"route_type", "3"}});
    ASSERT_EQ(byRoute["code"], 0) << byRoute.dump();
    // Ride 5 fits the route but is taken, which keeps it out here, unlike in the passenger's
    // same-way list. Ride 6 starts about 11 km away.
    EXPECT_EQ(ids(byRoute), (std::vector<std::int64_t>{1, 2, 7}));
    EXPECT_EQ(byRoute["route_info"]["id"], fits);
    auto byIntercity = d.post("/BookingDriver/getRideListByRoute", {{"route_id", std::to_string(intercity)}, {"route_type", "7"}});
    EXPECT_EQ(ids(byIntercity), (std::vector<std::int64_t>{3}));
    auto everyIntercity = d.post("/BookingDriver/getRideListByRoute", {{"route_type", "7"}});
    // For intercity rides the route may be left out. Then nothing is measured, so the ride from 上海
    // comes back as well, and there is no route_info to return.
    EXPECT_EQ(ids(everyIntercity), (std::vector<std::int64_t>{3, 4}));
    EXPECT_FALSE(everyIntercity.contains("route_info"));
    struct Refusal {
        Params params;
        int code;
    };
    // The row with only route type 3 gives 201, because a same-city search needs a route, whereas
    // type 7 alone was accepted above.
    const std::vector<Refusal> refusals = {
        {{{"route_id", std::to_string(far)}, {"route_type", "3"}}, 216},   // another driver's route
        {{{"route_id", "99999"}, {"route_type", "3"}}, 215},               // no such route
        {{{"route_id", "x"}, {"route_type", "3"}}, 215},
        {{{"route_id", std::to_string(fits)}, {"route_type", "7"}}, 215},  // not the route's type
        {{{"route_type", "3"}}, 201},
        {{{"route_type", "4"}}, 215},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(d.post("/BookingDriver/getRideListByRoute", r.params)["code"], r.code) << Json(r.params).dump();
    }
}

// The caller is neither driver nor owner of the routes: anyone logged in may look one up, and here
// the phone comes unmasked.
TEST_F(MatchingTest, TheRouteInfoOfAnyRouteWithItsDriversFullNumber) {
    const User viewer = user("13900000064", "2");
    const User driver = user("13900000065", "1", 3);
    const Json home = place(kHomeLat, kHomeLon, "家"), work = place(kWorkLat, kWorkLon, "公司");
    const std::int64_t live = world().addRoute(driver.id, 3, now() + 3600, {{"plan_start_time", at(3600)}, {"start_point", home}, {"end_point", work}});
    const std::int64_t gone = world().addRoute(driver.id, 21, now() - 60, {{"plan_start_time", at(-60)}, {"start_point", home}, {"end_point", work}});
    OperatorClient c = as(viewer);
    auto reply = c.post("/Route/getRouteInfo", {{"route_id", std::to_string(live)}});
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    EXPECT_EQ(reply["info"]["route_info"]["id"], live);
    EXPECT_GT(reply["info"]["route_info"]["timeout"].get<long long>(), 3500);
    EXPECT_EQ(reply["info"]["route_info"]["start_point"]["short_address"], "家");
    EXPECT_EQ(reply["info"]["driver_user_info"]["cid"], driver.cid);
    // The route lists give the same kind of field as three digits and eight stars.
    EXPECT_EQ(reply["info"]["driver_user_info"]["phone"], "13900000065");
    // An expired route still answers, with timeout 0.
    auto expired = c.post("/Route/getRouteInfo", {{"route_id", std::to_string(gone)}});
    ASSERT_EQ(expired["code"], 0);
    // This route left 60 seconds ago; the value stops at 0 and does not go negative.
    EXPECT_EQ(expired["info"]["route_info"]["timeout"], 0);
    struct Refusal {
        Params params;
        int code;
    };
    // A missing route id gives 215 here, where other calls answer 201. The last row names a route
    // that exists, so its 216 comes from the foreign "user_cid".
    const std::vector<Refusal> refusals = {
        {{{"route_id", "99999"}}, 215},
        {{{"route_id", "x"}}, 215},
        {{}, 215},
        {{{"route_id", std::to_string(live)}, {"user_cid", driver.cid}}, 216},
    };
    for (const auto& r : refusals) EXPECT_EQ(c.post("/Route/getRouteInfo", r.params)["code"], r.code) << Json(r.params).dump();
}

// Turning on 1+1 stores the shared price in the ride itself. Only a new same-city ride of the
// caller's own qualifies, and each other ride here breaks one of those conditions.
TEST_F(MatchingTest, TheOnePlusOneSwitchPricesTheCallersSameCityRide) {
    const User me = user("13900000060", "2");
    const User other = user("13900000061", "1");
    ride(1, me, {{"price", 25.5}});
    ride(2, other, {});
    ride(3, me, {{"type", 7}});
    ride(4, me, {{"status", "replied"}});
    OperatorClient c = as(me);
    auto reply = c.post("/BookingPassenger/updateBookingRide", {{"ride_id", "1"}, {"multi_ride", "1"}});
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    // The shared price is 80 percent of the ride's: 25.5 * 0.8 = 20.4, which saves 5.1. The two
    // add up to the full price again.
    EXPECT_DOUBLE_EQ(reply["mride_price_info"]["mride_price"].get<double>(), 20.4);
    EXPECT_DOUBLE_EQ(reply["mride_price_info"]["mride_save_price"].get<double>(), 5.1);
    // It must be stored and not only returned, since the driver's 1+1 list picks rides by this
    // field.
    EXPECT_TRUE(simserver::loadRide(world(), 1)->record.contains("mride_price_info"));
    EXPECT_EQ(c.post("/BookingPassenger/updateBookingRide", {{"ride_id", "2"}, {"multi_ride", "1"}})["code"], 216);
    EXPECT_EQ(c.post("/BookingPassenger/updateBookingRide", {{"ride_id", "3"}, {"multi_ride", "1"}})["code"], 215);
    EXPECT_EQ(c.post("/BookingPassenger/updateBookingRide", {{"ride_id", "4"}, {"multi_ride", "1"}})["code"], 215);
    EXPECT_EQ(c.post("/BookingPassenger/updateBookingRide", {{"ride_id", "1"}, {"multi_ride", "2"}})["code"], 215);
}

TEST_F(MatchingTest, LinesFollowsAndTheirRefusals) {
    const User driver = user("13900000070", "1", 3);
    OperatorClient c = as(driver);
    // The two city ids differ, as an intercity line needs. Each refusal below is this same request
    // with one value changed.
    Params line = {{"plan_start_time", at(3600)},     {"start_longitude", "116.400000"}, {"start_latitude", "39.900000"},
                   {"start_address", "天安门"},       {"start_long_address", "北京市天安门"},  {"start_baidu_city_id", "131"},
                   {"end_longitude", "117.200000"},   {"end_latitude", "39.080000"},     {"end_address", "天津站"},
                   {"end_long_address", "天津市天津站"}, {"end_baidu_city_id", "332"}};
    auto city = c.post("/BookingDriver/subscribeCityLine", line);
    ASSERT_EQ(city["code"], 0) << city.dump();
    auto intercity = c.post("/BookingDriver/subscribeInterCityLine", line);
    ASSERT_EQ(intercity["code"], 0) << intercity.dump();
    EXPECT_GT(intercity["driver_intercity_line_id"].get<long long>(), city["driver_city_line_id"].get<long long>());
    auto with = [&](const std::string& key, const std::string& value) {
        Params changed;
        for (const auto& [k, v] : line) {
            if (k == key && value == "<none>") continue;
            changed.push_back({k, k == key ? value : v});
        }
        return changed;
    };
    EXPECT_EQ(c.post("/BookingDriver/subscribeInterCityLine", with("end_baidu_city_id", "131"))["code"], 215);
    // A city line may stay within one city, which the intercity line on the line above is refused
    // for. The first call showed that it may join two cities as well.
    EXPECT_EQ(c.post("/BookingDriver/subscribeCityLine", with("end_baidu_city_id", "131"))["code"], 0);
    // Fourteen digits as required, but the month is 13.
    EXPECT_EQ(c.post("/BookingDriver/subscribeCityLine", with("plan_start_time", "20161301000000"))["code"], 215);
    EXPECT_EQ(c.post("/BookingDriver/subscribeCityLine", with("start_latitude", "<none>"))["code"], 201);
    // A number, but beyond the 90 degrees that latitude can reach; dropping the parameter on the
    // line above gives 201 instead.
    EXPECT_EQ(c.post("/BookingDriver/subscribeCityLine", with("start_latitude", "95"))["code"], 215);

    // Follows: add, list, remove several at once; the list has a limit.
    std::vector<User> passengers;
    for (int i = 0; i < 3; ++i) passengers.push_back(user("1390000008" + std::to_string(i)));
    ASSERT_EQ(c.post("/BookingDriver/addWatchedPassenger", {{"passenger_cid", passengers[0].cid}})["code"], 0);
    // Several passengers go in one parameter, separated by semicolons.
    ASSERT_EQ(c.post("/BookingDriver/addWatchedPassenger", {{"passenger_cid", passengers[1].cid + ";" + passengers[2].cid}})["code"], 0);
    auto watched = c.post("/BookingDriver/getWatchedPassengers", {});
    ASSERT_EQ(watched["passengers"].size(), 3u);
    EXPECT_EQ(watched["passengers"][0]["passenger_cid"], passengers[0].cid);
    EXPECT_EQ(watched["passengers"][0]["passenger_gender"], 2);
    ASSERT_EQ(c.post("/BookingDriver/removeWatchedPassenger", {{"passenger_cid", passengers[0].cid + ";" + passengers[2].cid}})["code"], 0);
    EXPECT_EQ(c.post("/BookingDriver/getWatchedPassengers", {})["passengers"].size(), 1u);
    // A removal naming anyone not followed (gone already, never followed, nobody, an empty
    // list, another caller) removes nothing.
    const struct {
        const char* what;
        std::string cids;
        int code;
    } refusals[] = {{"followed no more", passengers[1].cid + ";" + passengers[0].cid, 215},
                    {"never followed", driver.cid, 215},
                    {"nobody", "nobody", 215},
                    {"only separators", ";;", 215}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        EXPECT_EQ(c.post("/BookingDriver/removeWatchedPassenger", {{"passenger_cid", refusal.cids}})["code"], refusal.code);
    }
    EXPECT_EQ(c.post("/BookingDriver/removeWatchedPassenger", {{"passenger_cid", passengers[1].cid}, {"user_cid", "someone-else"}})["code"],
              216);
    EXPECT_EQ(c.post("/BookingDriver/getWatchedPassengers", {})["passengers"].size(), 1u);
    EXPECT_EQ(c.post("/BookingDriver/addWatchedPassenger", {{"passenger_cid", "nobody"}})["code"], 215);
    // The driver tries to follow himself.
    EXPECT_EQ(c.post("/BookingDriver/addWatchedPassenger", {{"passenger_cid", driver.cid}})["code"], 215);
    EXPECT_EQ(c.post("/BookingDriver/addWatchedPassenger", {})["code"], 201);
    // One follow is left from above, so adding kFollowLimit - 1 more fills the list exactly. The
    // rows go straight into the table, which spares a request for each.
    for (int i = 1; i < simserver::kFollowLimit; ++i) {
        auto extra = world().createUser("1370000" + std::to_string(1000 + i), "", "甲", "1", 1);
        world().database().run("INSERT INTO follows (user_id, followed_id, created) VALUES (?, ?, ?)", {driver.id, extra->id, now()});
    }
    // This passenger was removed earlier, so adding her again is a new follow and meets the limit.
    auto full = c.post("/BookingDriver/addWatchedPassenger", {{"passenger_cid", passengers[2].cid}});
    EXPECT_EQ(full["code"], simserver::kCodeFollowListFull);
    // One already followed is no new follow.
    EXPECT_EQ(c.post("/BookingDriver/addWatchedPassenger", {{"passenger_cid", passengers[1].cid}})["code"], 0);
}

// Two drivers fit and four shakes are allowed, so the run goes past the last driver before the
// allowance ends and shows the two limits apart.
TEST_F(MatchingTest, ShakesShowEachSameWayDriverOnceADayAndRunOut) {
    const User me = user("13900000090", "2", 0, place(kHomeLat, kHomeLon, "家"), place(kWorkLat, kWorkLon, "公司"));
    User a = user("13900000091", "1", 3, place(kHomeLat, kHomeLon, "家"), place(kWorkLat, kWorkLon, "公司"));
    a.personality = {{"ageSection", "80后"}, {"profession", "程序员"}};
    a.profile["industry_id"] = 12;
    world().saveUser(a);
    const User b = user("13900000092", "2", 3, place(kWorkLat, kWorkLon, "公司"), place(kHomeLat, kHomeLon, "家"));
    // The allowance is a stored setting; four is two more than the drivers there are to show.
    ASSERT_TRUE(world().setSetting("shake_allowance", 4));
    OperatorClient c = as(me);
    std::vector<std::string> shown;
    std::vector<int> left;
    for (int i = 0; i < 4; ++i) {
        auto reply = c.post("V3/BookingPassenger/shakeADriver", {{"user_cid", me.cid}});
        ASSERT_EQ(reply["code"], 0) << reply.dump();
        shown.push_back(reply["driver_info"]["driver_cid"]);
        left.push_back(reply["today_shake_times"]);
        if (i == 0) {
            EXPECT_EQ(reply["driver_info"]["industry"], "12");
            EXPECT_EQ(reply["driver_info"]["driver_personality"]["profession"], "程序员");
            EXPECT_EQ(reply["exists"], 1);
        }
    }
    // A driver shown once is not shown again that day. Once both are used up the cid is empty, yet
    // the call still succeeds.
    EXPECT_EQ(shown, (std::vector<std::string>{a.cid, b.cid, "", ""}));
    // This is the number of shakes left, not of those made. It also falls for the two shakes that
    // found nobody.
    EXPECT_EQ(left, (std::vector<int>{3, 2, 1, 0}));
    auto none = c.post("V3/BookingPassenger/shakeADriver", {});
    EXPECT_EQ(none["code"], 215);
    EXPECT_EQ(none["message"], "今天摇太多了，明儿再来吧！");
    // The next day the allowance and the drivers come back.
    postJson(apiPort(), "/__sim/clock", {{"advance", 86400}});
    // The clock moved on by 86400 seconds, one full day, so the first driver is shown again and
    // three of four shakes are left.
    auto tomorrow = c.post("V3/BookingPassenger/shakeADriver", {});
    EXPECT_EQ(tomorrow["driver_info"]["driver_cid"], a.cid);
    EXPECT_EQ(tomorrow["today_shake_times"], 3);
    EXPECT_EQ(c.post("V3/BookingPassenger/shakeADriver", {{"user_cid", a.cid}})["code"], 216);
}

TEST_F(MatchingTest, IndustriesComeInTheScenariosOrderAlsoLoggedOut) {
    // This client has no token, so the call must answer without a session.
    OperatorClient anonymous = client();
    auto reply = anonymous.post("V3/User/getIndustries", {});
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    ASSERT_EQ(reply["industries"].size(), 12u);
    EXPECT_EQ(reply["industries"][0]["id"], 1);
    EXPECT_EQ(reply["industries"][11]["name"], "学生");
    EXPECT_TRUE(reply["industries"][0].contains("create_time"));
    auto loaded = postJson(apiPort(), "/__sim/scenario", {{"industries", Json::array({{{"id", 7}, {"name", "农业"}}})}});
    ASSERT_EQ(loaded["code"], 0) << loaded.dump();
    // Loading the scenario replaces the list and does not add to it, so one industry is left. Its
    // missing create_time is filled with a fixed value.
    EXPECT_EQ(anonymous.post("V3/User/getIndustries", {})["industries"], Json::parse(R"([{"id":7,"name":"农业","create_time":"20160101000000"}])"));
    // An entry without an id makes the whole load fail.
    EXPECT_NE(postJson(apiPort(), "/__sim/scenario", {{"industries", Json::array({{{"name", "无号"}}})}})["code"], 0);
}

// The control calls name people by phone, so a test script can act for a driver without a session.
// They grab by the same ride states as the app's own call.
TEST_F(MatchingTest, ControlCallsGrabAndPlaceUsers) {
    const User passenger = user("13900000100");
    const User driver = user("13900000101", "1", 3);
    ride(5001, passenger, {});
    auto grab = postJson(apiPort(), "/__sim/grab", {{"phone", driver.phone}, {"ride", 5001}});
    ASSERT_EQ(grab["code"], 0) << grab.dump();
    EXPECT_EQ(grab["ride"]["status"], "replied");
    // No user has this phone, which gives 214, a different code from the refused grab on the next
    // line.
    EXPECT_EQ(postJson(apiPort(), "/__sim/grab", {{"phone", "13900009999"}, {"ride", 5001}})["code"], 214);
    EXPECT_EQ(postJson(apiPort(), "/__sim/grab", {{"phone", passenger.phone}, {"ride", 5001}})["code"], 215);
    // The map is the app's resource: looked up, never written.
    const std::string mapPath = simserver::Secrets::findResources("") + "/map/world.sqlite";
    // Reads the whole file. One that cannot be opened reads as empty, which is why the first copy
    // is checked for content: two empty copies would compare as equal.
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string mapBefore = bytes(mapPath);
    ASSERT_FALSE(mapBefore.empty());
    auto placed = postJson(apiPort(), "/__sim/position", {{"phone", driver.phone}, {"landmark", "天安门广场"}});
    ASSERT_EQ(placed["code"], 0) << placed.dump();
    // Compared inside EXPECT_TRUE so that a failure does not print the entire database file.
    EXPECT_TRUE(bytes(mapPath) == mapBefore);
    // SQLite puts a "-wal" file beside a database that is used with a write-ahead log, so finding
    // one would mean the map had not been left alone.
    EXPECT_FALSE(std::filesystem::exists(mapPath + "-wal"));
    auto stored = world().userByPhone(driver.phone);
    auto at = simserver::lastPosition(*stored);
    ASSERT_TRUE(at);
    // The tolerance of 0.01 degrees is about 1.1 km, enough to recognise the landmark without
    // fixing its exact point.
    EXPECT_NEAR(at->lat, 39.916, 0.01);
    EXPECT_NEAR(at->lon, 116.404, 0.01);
    EXPECT_EQ(postJson(apiPort(), "/__sim/position", {{"phone", driver.phone}, {"landmark", "月球"}})["code"], 215);
}

// Nine users each have a different tie to one ride, or none, and each has a device. The ride is
// announced once, and the table then says who hears of it and with which push type.
TEST_F(MatchingTest, ABookedRideTellsEachInterestedDriverOnceAndNeverItsPassenger) {
    const Json home = place(kHomeLat, kHomeLon, "家");
    const Json work = place(kWorkLat, kWorkLon, "公司");
    const User passenger = user("13900000101", "2", 0, home, work);
    const User toWork = user("13900000102", "1", 3, home, work);     // commutes along it
    const User fromWork = user("13900000103", "1", 3, work, home);   // commutes the other way
    const User uncertified = user("13900000104", "1", 1, home, work);
    const User follower = user("13900000105", "1", 3);
    const User searcher = user("13900000106", "1", 3);
    const User joiner = user("13900000107", "1", 3);
    const User both = user("13900000108", "1", 3, home, work);       // commutes and follows: one push
    const User farSearcher = user("13900000109", "1", 3);
    // Devices are numbered in the order of the loop, from dev-0 for the passenger to dev-8 for the
    // far searcher. The table below refers to these numbers, so the loop and the table must change
    // together.
    int device = 0;
    for (const User* u : {&passenger, &toWork, &fromWork, &uncertified, &follower, &searcher, &joiner, &both, &farSearcher})
        world().registerDevice("dev-" + std::to_string(device++), "", "", u->id);
    auto& db = world().database();
    for (const User* u : {&follower, &both})
        ASSERT_TRUE(db.run("INSERT INTO follows (user_id, followed_id, created) VALUES (?, ?, ?)", {u->id, passenger.id, now()}));
    const std::int64_t route = world().addRoute(searcher.id, 3, now() + 3600, {{"plan_start_time", at(3600)}, {"start_point", home}, {"end_point", work}});
    world().addRoute(farSearcher.id, 3, now() + 3600,
                     {{"plan_start_time", at(3600)}, {"start_point", place(31.23, 121.47, "上海")}, {"end_point", work}});
    const User other = user("13900000110");
    // Taken by the joiner, this ride has the same ends as the new one. Its id, 8100, is what the
    // joiner's push must carry.
    ride(8100, other, {{"status", "replied"}}, joiner.id);  // the joiner's running ride, the same way
    // Same-city and with a 1+1 price, so the one ride can interest commuters, followers, searchers
    // and a driver who already has a ride under way.
    ride(8200, passenger, {{"type", 1}, {"mride_price_info", {{"mride_price", 20}}}});

    // ride() only stores a ride, so the announcement has to be made by hand, once the follows,
    // routes and devices are in place.
    simserver::announceBookedRide(server().context(), 8200);

    struct Expect {
        int device;
        // Empty means that this device must get no push at all.
        std::optional<int> type;
        // The key and value of one more field in the push: "r" carries the searcher's route and
        // "i" the joiner's running ride.
        std::optional<std::pair<std::string, std::string>> extra;
    } expects[] = {
        {0, std::nullopt, std::nullopt},                             // the passenger
        {1, 109, std::nullopt},                                      // home to work
        {2, 114, std::nullopt},                                      // work to home
        {3, std::nullopt, std::nullopt},                             // not certified
        {4, 321, std::nullopt},                                      // a follower
        {5, 323, std::make_pair(std::string("r"), std::to_string(route))},
        {6, 324, std::make_pair(std::string("i"), std::string("8100"))},
        {7, 109, std::nullopt},                                      // commute wins over the follow
        {8, std::nullopt, std::nullopt},                             // a route elsewhere
    };
    for (const auto& e : expects) {
        SCOPED_TRACE(e.device);
        auto pushes = pushesOf("dev-" + std::to_string(e.device));
        // The full count is checked, so a driver with two reasons to be told, like device 7, fails
        // the test if he gets two pushes.
        ASSERT_EQ(pushes.size(), e.type ? 1u : 0u);
        // There is no message to look into, and reading pushes[0] would go past the end.
        if (!e.type) continue;
        const Json& extras = pushes[0]["payload"]["extras"];
        EXPECT_EQ(extras["pushInfoType"], *e.type);
        EXPECT_EQ(extras["pushId"], "8200");
        if (e.extra) {
            EXPECT_EQ(extras[e.extra->first], e.extra->second);
        }
    }

    // A plain intercity ride reaches the intercity route only (322), and no commuter.
    const std::int64_t intercity = world().addRoute(farSearcher.id, 7, now() + 7200,
                                                    {{"plan_start_time", at(7200)}, {"start_point", home}, {"end_point", place(39.10, 117.20, "天津")}});
    // Ends about 2.4 km from the end of the new intercity route and starts where it does.
    ride(8300, passenger, {{"type", 7}, {"to_poi", place(39.12, 117.21, "天津站")}});
    simserver::announceBookedRide(server().context(), 8300);
    auto far = pushesOf("dev-8");
    // The first announcement left this device without a push, so the single one found here comes
    // from ride 8300.
    ASSERT_EQ(far.size(), 1u);
    EXPECT_EQ(far[0]["payload"]["extras"]["pushInfoType"], 322);
    EXPECT_EQ(far[0]["payload"]["extras"]["r"], std::to_string(intercity));
    // Still the one push from ride 8200: the home-to-work driver was not told of the intercity
    // ride.
    EXPECT_EQ(pushesOf("dev-1").size(), 1u);
}

}  // namespace
}  // namespace simtest
