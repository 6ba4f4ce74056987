// The booking paths: prices by the formula, the refusals (215, 1534, 1523, 212), the ride a
// booking writes, voice notes, phrases, scenic spots, the controls and pages of booking, and
// the address keys of the profile.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

// Drives the booking side of the simulator server as its client would: price requests, bookings,
// voice notes, chat, scene lists, web pages and the profile's addresses. Tests build a sound
// parameter list with the fixture's helpers, change one or two values, post it and compare the
// answer code or the returned ride. Expected prices are worked out here on their own from the
// spots' coordinates. Control requests under /__sim/ change the server's state between calls, such
// as its served cities or prepared replies. Departures are counted from the server's clock and
// kept clear of other open orders, because a nearby order of the same ride type blocks a booking.
const std::string kAmrNote = std::string("#!AMR\n") + std::string(320, '\x3c');

// A named point. Latitude comes before longitude here, while the request lists in trip() start
// with the longitude. The name is also sent as the short and the long address.
struct Spot {
    const char* name;
    double lat;
    double lon;
};
// Landmarks of the default scenario's scenes.
constexpr Spot kTiananmen{"天安门广场", 39.916357, 116.404};
constexpr Spot kGuomao{"国贸大厦", 39.917261, 116.440307};
constexpr Spot kTianjinStation{"天津站", 39.084574, 117.218416};
constexpr Spot kPeoplesSquare{"人民广场", 31.240522, 121.476848};
constexpr Spot kNanjing{"新街口", 32.0415, 118.7781};  // a city of the map the default world does not serve

// City numbers that the intercity requests send as text. Some tests below write them out as "2037"
// and "2074", so a change has to be made there too.
constexpr int kBeijingMapId = 2037;
constexpr int kTianjinMapId = 2074;

// Great-circle distance on a sphere of radius 6371000 m. The price tests need it to match the
// server's own distance closely, since prices are rounded to a tenth. From kTiananmen to kGuomao
// it gives about 3098 m.
double haversineMetres(const Spot& a, const Spot& b) {
    const double rad = 3.14159265358979323846 / 180;
    const double dlat = (b.lat - a.lat) * rad, dlon = (b.lon - a.lon) * rad;
    const double h = std::sin(dlat / 2) * std::sin(dlat / 2) + std::cos(a.lat * rad) * std::cos(b.lat * rad) * std::sin(dlon / 2) * std::sin(dlon / 2);
    return 2 * 6371000.0 * std::asin(std::sqrt(h));
}

// Rounds to one decimal, as the prices are: 19.055 becomes 190.55, then 191, then 19.1.
double tenth(double v) { return std::round(v * 10) / 10; }

// Builds requests in layers: trip() has the route, booking() adds what an order needs, and with()
// and without() derive variants. All of them return new lists, so a shared base list can be reused
// for many cases.
class BookingTest : public SimFixture {
protected:
    // Counts from the server's clock, the one a departure is judged by. A negative offset gives a
    // time in the past.
    std::string departure(double secondsFromNow) { return simserver::Clock::compactTime(server().clock().now() + secondsFromNow); }

    // The part that price requests and bookings share. Coordinates are written with six decimals,
    // so 116.404 goes out as "116.404000". No departure is included, so a tourism price request
    // has to add one.
    Params trip(int rideType, const Spot& from, const Spot& to, int persons = 1) {
        char lat1[32], lon1[32], lat2[32], lon2[32];
        std::snprintf(lat1, sizeof lat1, "%.6f", from.lat);
        std::snprintf(lon1, sizeof lon1, "%.6f", from.lon);
        std::snprintf(lat2, sizeof lat2, "%.6f", to.lat);
        std::snprintf(lon2, sizeof lon2, "%.6f", to.lon);
        return {{"start_longitude", lon1}, {"start_latitude", lat1}, {"start_address", from.name}, {"start_long_address", from.name},
                {"end_longitude", lon2},   {"end_latitude", lat2},   {"end_address", to.name},     {"end_long_address", to.name},
                {"person_num", std::to_string(persons)}, {"ride_type", std::to_string(rideType)}, {"ride_category", "0"}};
    }
    // A same-city booking's parameters an hour ahead.
    Params booking(int rideType, const Spot& from, const Spot& to, int persons = 1) {
        Params p = trip(rideType, from, to, persons);
        // These keys do not occur in trip(), so appending them makes no duplicates. The check code
        // is present but empty, as in a booking by a user who has not been asked for one.
        p.insert(p.end(), {{"plan_start_time", departure(3600)}, {"price", "25.000000"}, {"time_type", "0"}, {"multi_ride", "0"},
                           {"check_code", ""}});
        return p;
    }
    // Works on its own copy: an existing key gets the new value in place, a new key is appended.
    // So with(good, {{"person_num", "0"}}) changes a value, while adding "scene_id" to a trip
    // lengthens the list.
    static Params with(Params p, const Params& changes) {
        for (const auto& [key, value] : changes) {
            bool replaced = false;
            for (auto& entry : p) {
                if (entry.first == key) {
                    entry.second = value;
                    replaced = true;
                }
            }
            if (!replaced) p.emplace_back(key, value);
        }
        return p;
    }
    // Drops the key altogether, which is a different request from sending it empty. A key that is
    // not in the list leaves the copy as it was.
    static Params without(Params p, const std::string& key) {
        std::erase_if(p, [&](const auto& entry) { return entry.first == key; });
        return p;
    }
    // Returns a copy, or an empty object if the reply has no ride, so reading a field after a
    // refusal gives null instead of failing.
    Json rideOf(const Json& reply) { return reply.value("ride", Json::object()); }
};

TEST_F(BookingTest, PricesFollowTheFormulaWithTheCouponTheTipRulesAndTheOneToOneArea) {
    // The billed distance is the straight line times 1.3: 3098 m becomes about 4.027 km. The
    // expected prices below are built on this figure.
    const double km = haversineMetres(kTiananmen, kGuomao) * 1.3 / 1000;
    OperatorClient guest = client();
    auto two = guest.post("V3/BookingPassenger/requestPriceRange", trip(3, kTiananmen, kGuomao, 2));
    ASSERT_EQ(two["code"], 0) << two.dump();
    // Allows a difference of one metre, which moves a price by only 0.002 before rounding.
    EXPECT_NEAR(two["distance_meters"].get<double>(), km * 1000, 1);
    // Base 8, 2 per km and 3 for the second person: 8 + 8.055 + 3 = 19.055, so 19.1.
    EXPECT_DOUBLE_EQ(two["suggest_price"].get<double>(), tenth(8 + 2 * km + 3));
    // The discount is taken from the price already rounded: 19.1 * 0.85 = 16.235, so 16.2.
    // Starting from the unrounded sum could end on another tenth.
    EXPECT_DOUBLE_EQ(two["multi_price"].get<double>(), tenth(two["suggest_price"].get<double>() * 0.85));
    EXPECT_EQ(two["multi_save_price_info"], "15%");
    EXPECT_EQ(two["coupon_price"], 0) << "a logged-out user has no coupon";
    // Compares the whole object, so an added or missing tip rule fails as well.
    EXPECT_EQ(two["tip_info"], (Json{{"min", 3}, {"max", 30}, {"incrby", 1}, {"recommend_price", 5}, {"init_price", 0}}));
    for (const char* key : {"taxi_price", "max_price", "unit_cost", "msg_content", "msg_url"}) EXPECT_TRUE(two.contains(key)) << key;

    // Four persons get no 1+1; a goods delivery is one seat and the goods fee.
    auto four = guest.post("V3/BookingPassenger/requestPriceRange", trip(3, kTiananmen, kGuomao, 4));
    EXPECT_FALSE(four.contains("multi_price"));
    // Three further persons at 3 each: 8 + 8.055 + 9 = 25.055, so 25.1.
    EXPECT_DOUBLE_EQ(four["suggest_price"].get<double>(), tenth(8 + 2 * km + 9));
    // Asks for three persons on purpose: the expected price has the fee of 5 and no surcharge for
    // persons, 8 + 8.055 + 5 = 21.055, so 21.1.
    auto goods = guest.post("V3/BookingPassenger/requestPriceRange", with(trip(22, kTiananmen, kGuomao, 3), {{"ride_category", "2"}}));
    ASSERT_EQ(goods["code"], 0) << goods.dump();
    EXPECT_DOUBLE_EQ(goods["suggest_price"].get<double>(), tenth(8 + 2 * km + 5));
    EXPECT_FALSE(goods.contains("multi_price"));

    // The verified passenger's coupon; the tip rules of intercity and tourism.
    OperatorClient passenger = logIn("13800000001", "abc123");
    // The same trip gives the guest a coupon price of 0; only the login makes the difference.
    EXPECT_EQ(passenger.post("V3/BookingPassenger/requestPriceRange", trip(3, kTiananmen, kGuomao))["coupon_price"], 5);
    // Shared by the intercity and the tourism check, which expect the same larger steps.
    const Json large = {{"min", 5}, {"max", 100}, {"incrby", 5}, {"recommend_price", 10}, {"init_price", 0}};
    // The intercity path takes the two city numbers besides the coordinates.
    auto intercity = guest.post("V3/BookingPassenger/requestInterCityPriceRange",
                                with(trip(7, kTiananmen, kTianjinStation), {{"start_baidu_city_id", std::to_string(kBeijingMapId)},
                                                                            {"end_baidu_city_id", std::to_string(kTianjinMapId)}}));
    ASSERT_EQ(intercity["code"], 0) << intercity.dump();
    EXPECT_EQ(intercity["tip_info"], large);
    const double interKm = haversineMetres(kTiananmen, kTianjinStation) * 1.3 / 1000;
    // Base 30 and 0.6 per km: about 115.9 km in a straight line, 150.7 km billed, so 120.4.
    EXPECT_DOUBLE_EQ(intercity["suggest_price"].get<double>(), tenth(30 + 0.6 * interKm));
    const Params tourism = with(trip(21, kTiananmen, kGuomao), {{"scene_id", "3"}, {"plan_start_time", departure(3600)}});
    auto oneWay = guest.post("V3/BookingPassenger/requestTourismPriceRange", tourism);
    // The return time is the only difference from the one-way request, and it alone makes this a
    // round trip.
    auto roundTrip = guest.post("V3/BookingPassenger/requestTourismPriceRange", with(tourism, {{"plan_return_time", departure(3 * 3600)}}));
    ASSERT_EQ(oneWay["code"], 0) << oneWay.dump();
    ASSERT_EQ(roundTrip["code"], 0) << roundTrip.dump();
    EXPECT_EQ(oneWay["tip_info"], large);
    // A round trip costs 1.8 times the one-way price, rounded once at the end: (20 + 1.2 * 4.027)
    // * 1.8 is about 44.7.
    EXPECT_DOUBLE_EQ(roundTrip["suggest_price"].get<double>(), tenth((20 + 1.2 * km) * 1.8));

    // The scenario's rates and a quote fixed for the user override the formula.
    ASSERT_EQ(postJson(apiPort(), "/__sim/scenario",
                       {{"booking", {{"prices", {{"same_city", {{"base", 20}}}}}}},
                        {"quotes", {{{"phone", "13800000001"}, {"ride_type", 3}, {"coupon_price", 8}}}}})["code"],
              0);
    auto priced = passenger.post("V3/BookingPassenger/requestPriceRange", trip(3, kTiananmen, kGuomao));
    // The base is now 20 while the 2 per km stay, so a partial rate leaves the others alone: 20 +
    // 8.055 = 28.055, so 28.1.
    EXPECT_DOUBLE_EQ(priced["suggest_price"].get<double>(), tenth(20 + 2 * km));
    EXPECT_EQ(priced["coupon_price"], 8);
    // The quote belongs to the passenger's phone, so the guest's coupon price stays 0.
    EXPECT_EQ(guest.post("V3/BookingPassenger/requestPriceRange", trip(3, kTiananmen, kGuomao))["coupon_price"], 0);
}

TEST_F(BookingTest, MalformedValuesAreRefusedWithAMessage) {
    OperatorClient c = logIn("13800000001", "abc123");
    // The sound starting point. Each case below spoils it in one respect, so the refusal can be
    // put down to that respect.
    const Params good = booking(3, kTiananmen, kGuomao);
    // A goods delivery needs the parcel's description and the consignee's name, gender and phone
    // on top of an ordinary booking.
    const Params goods = with(booking(22, kTiananmen, kGuomao),
                              {{"ride_category", "2"}, {"pkg_desc", "文件"}, {"recipient_name", "李雷"}, {"recipient_gender", "1"},
                               {"recipient_phone", "13912345678"}});
    // Without this, the goods cases could be refused for some other fault in the list. It also
    // leaves an open order at the same departure, so the 215 answers below show that values are
    // checked before the clash that gives 1523.
    ASSERT_EQ(c.post("V3/BookingPassenger/requestBookingRide", goods)["code"], 0) << "the goods booking itself is sound";
    // The path is part of the row, because the same list is sent to price requests and to
    // bookings. The params are finished lists, so their departures are fixed when the table is
    // built.
    struct Case {
        const char* what;
        const char* path;
        Params params;
        int code;
    } cases[] = {
        {"latitude 91", "V3/BookingPassenger/requestPriceRange", with(good, {{"start_latitude", "91"}}), 215},
        {"longitude no number", "V3/BookingPassenger/requestPriceRange", with(good, {{"end_longitude", "east"}}), 215},
        {"no start address", "V3/BookingPassenger/requestBookingRide", without(good, "start_address"), 215},
        {"no departure", "V3/BookingPassenger/requestBookingRide", without(good, "plan_start_time"), 215},
        {"departure of 12 digits", "V3/BookingPassenger/requestBookingRide", with(good, {{"plan_start_time", "201601011200"}}), 215},
        {"departure past", "V3/BookingPassenger/requestBookingRide", with(good, {{"plan_start_time", departure(-60)}}), 215},
        {"departure beyond the two days", "V3/BookingPassenger/requestBookingRide", with(good, {{"plan_start_time", departure(3 * 86400)}}), 215},
        {"no person", "V3/BookingPassenger/requestPriceRange", with(good, {{"person_num", "0"}}), 215},
        {"five persons", "V3/BookingPassenger/requestPriceRange", with(good, {{"person_num", "5"}}), 215},
        {"ride type 4", "V3/BookingPassenger/requestPriceRange", with(good, {{"ride_type", "4"}}), 215},
        {"intercity type on the same-city path", "V3/BookingPassenger/requestPriceRange", with(good, {{"ride_type", "7"}}), 215},
        {"1+1 for four", "V3/BookingPassenger/requestBookingRide", with(good, {{"person_num", "4"}, {"multi_ride", "1"}}), 215},
        {"goods of 11 characters", "V3/BookingPassenger/requestBookingRide", with(goods, {{"pkg_desc", "一二三四五六七八九十一"}}), 215},
        {"consignee of 6 characters", "V3/BookingPassenger/requestBookingRide", with(goods, {{"recipient_name", "一二三四五六"}}), 215},
        {"consignee starting blank", "V3/BookingPassenger/requestBookingRide", with(goods, {{"recipient_name", " 李雷"}}), 215},
        {"consignee gender 3", "V3/BookingPassenger/requestBookingRide", with(goods, {{"recipient_gender", "3"}}), 215},
        {"consignee phone of 10 digits", "V3/BookingPassenger/requestBookingRide", with(goods, {{"recipient_phone", "1391234567"}}), 215},
        {"goods under intercity", "V3/BookingPassenger/requestInterCityPriceRange",
         with(trip(7, kTiananmen, kTianjinStation), {{"ride_category", "2"}, {"start_baidu_city_id", "2037"}, {"end_baidu_city_id", "2074"}}), 215},
        {"unknown map city", "V3/BookingPassenger/requestInterCityPriceRange",
         with(trip(7, kTiananmen, kTianjinStation), {{"start_baidu_city_id", "2037"}, {"end_baidu_city_id", "99999"}}), 215},
        {"unknown scene", "V3/BookingPassenger/requestTourismPriceRange", with(trip(21, kTiananmen, kGuomao), {{"scene_id", "999"}}), 215},
        {"return 59 minutes after", "V3/BookingPassenger/requestTourismPriceRange",
         with(trip(21, kTiananmen, kGuomao), {{"plan_start_time", departure(3600)}, {"plan_return_time", departure(3600 + 59 * 60)}}), 215},
        {"another user's cid", "V3/BookingPassenger/requestBookingRide", with(good, {{"user_cid", "somebody-else"}}), 216},
    };
    for (const auto& k : cases) {
        // The whole reply is printed on a mismatch, since its message usually tells which value
        // was refused.
        auto reply = c.post(k.path, k.params);
        EXPECT_EQ(reply["code"], k.code) << k.what << ": " << reply.dump();
        // A refused value has to come with a text for the user. The row that expects 216 is left
        // out of this check.
        if (k.code == 215) {
            EXPECT_FALSE(reply.value("message", "").empty()) << k.what;
        }
    }
    // A return an hour after the start, and two days' departure on the last day, are taken.
    EXPECT_EQ(c.post("V3/BookingPassenger/requestTourismPriceRange",
                     with(trip(21, kTiananmen, kGuomao), {{"plan_start_time", departure(3600)}, {"plan_return_time", departure(2 * 3600)}}))["code"],
              0);
}

TEST_F(BookingTest, AreasOutsideTheServedCitiesAnswer1534UntilTheCityIsServed) {
    OperatorClient c = client();
    // Both ends are in served cities, but the same-city price path does not cross from one to
    // another.
    EXPECT_EQ(c.post("V3/BookingPassenger/requestPriceRange", trip(3, kTiananmen, kTianjinStation))["code"], 1534) << "across two cities";
    EXPECT_EQ(c.post("V3/BookingPassenger/requestPriceRange", trip(3, kNanjing, kNanjing))["code"], 1534) << "a city not served";
    // Both ends carry the same city number, so this is a well-formed request for a line that does
    // not exist: 1534 and not 215.
    const Params sameCityLine = with(trip(7, kTiananmen, kGuomao), {{"start_baidu_city_id", "2037"}, {"end_baidu_city_id", "2037"}});
    EXPECT_EQ(c.post("V3/BookingPassenger/requestInterCityPriceRange", sameCityLine)["code"], 1534) << "no line inside one city";
    const Params line = with(trip(7, kTiananmen, kTianjinStation), {{"start_baidu_city_id", "2037"}, {"end_baidu_city_id", "2074"}});
    // The line works before anything is switched, so the refusal that follows comes from the
    // switch.
    EXPECT_EQ(c.post("V3/BookingPassenger/requestInterCityPriceRange", line)["code"], 0);

    // Takes only the far end out of service, which is enough to close the line from Beijing.
    ASSERT_EQ(postJson(apiPort(), "/__sim/served", {{"city", "天津"}, {"on", false}})["code"], 0);
    auto refused = c.post("V3/BookingPassenger/requestInterCityPriceRange", line);
    EXPECT_EQ(refused["code"], 1534);
    EXPECT_FALSE(refused.value("message", "").empty());
    ASSERT_EQ(postJson(apiPort(), "/__sim/served", {{"city", "天津"}, {"on", true}})["code"], 0);
    EXPECT_EQ(c.post("V3/BookingPassenger/requestInterCityPriceRange", line)["code"], 0);
    // Nanjing was refused above; serving it takes effect at once, with no restart of the server.
    ASSERT_EQ(postJson(apiPort(), "/__sim/served", {{"city", "南京"}, {"on", true}})["code"], 0);
    EXPECT_EQ(c.post("V3/BookingPassenger/requestPriceRange", trip(3, kNanjing, kNanjing))["code"], 0);
    // A city name the server does not know is a bad value, 215, not an unserved area.
    EXPECT_EQ(postJson(apiPort(), "/__sim/served", {{"city", "火星"}, {"on", true}})["code"], 215);
    // A city served from the start. The trip begins and ends at the same spot, so a distance of
    // zero is priced and not refused.
    EXPECT_EQ(c.post("V3/BookingPassenger/requestPriceRange", trip(3, kPeoplesSquare, kPeoplesSquare))["code"], 0);
}

TEST_F(BookingTest, AnOpenOrderWithinAnHourRefusesTheNextBooking) {
    OperatorClient c = logIn("13800000001", "abc123");
    // One base, so that an hour apart is exactly 3600 s whenever the times are made; 12 h ahead,
    // clear of the scenario's own open orders.
    constexpr double kClear = 12 * 3600;
    const double base = server().clock().now();
    // Makes times from the fixed base, not from the current clock, so that offsets compare
    // exactly.
    auto at = [&](double offset) { return simserver::Clock::compactTime(base + offset); };
    auto first = c.post("V3/BookingPassenger/requestBookingRide", with(booking(3, kTiananmen, kGuomao), {{"plan_start_time", at(kClear)}}));
    ASSERT_EQ(first["code"], 0) << first.dump();
    // The limit counts on both sides and includes its end: 3600 s before or after clashes, 3660 s
    // does not.
    struct Case {
        double offset;
        int code;
    } cases[] = {{kClear + 3600, 1523}, {kClear - 3600, 1523}, {kClear + 3660, 0}};
    for (const auto& k : cases) {
        auto reply = c.post("V3/BookingPassenger/requestBookingRide", with(booking(3, kTiananmen, kGuomao), {{"plan_start_time", at(k.offset)}}));
        EXPECT_EQ(reply["code"], k.code) << k.offset << ": " << reply.dump();
        if (reply["code"] == 0) {
            // Cancels the accepted booking, so that only the first order can stand in the way of
            // the requests that follow.
            ASSERT_EQ(postJson(apiPort(), "/__sim/cancel", {{"ride", rideOf(reply)["id"]}})["code"], 0);
        }
    }
    // Another ride type is another kind; a cancelled order no longer counts.
    EXPECT_EQ(c.post("V3/BookingPassenger/requestBookingRide", with(booking(1, kTiananmen, kGuomao), {{"plan_start_time", at(kClear)}}))["code"], 0);
    // Cancelling the first order frees its time: the booking below repeats the one that made it
    // and is taken.
    ASSERT_EQ(postJson(apiPort(), "/__sim/cancel", {{"ride", rideOf(first)["id"]}})["code"], 0);
    EXPECT_EQ(c.post("V3/BookingPassenger/requestBookingRide", with(booking(3, kTiananmen, kGuomao), {{"plan_start_time", at(kClear)}}))["code"], 0);
}

TEST_F(BookingTest, AnUnverifiedPhoneIsAskedForTheTypeThreeCodeOnce) {
    // The account whose phone is not verified, unlike the passenger used in most other tests.
    OperatorClient c = logIn("13800000003", "abc123");
    const Params params = booking(3, kTiananmen, kGuomao);
    auto asked = c.post("V3/BookingPassenger/requestBookingRide", params);
    // 212 here asks for a code, whereas from sendCode the same number means that a resend came too
    // soon.
    EXPECT_EQ(asked["code"], 212);
    EXPECT_FALSE(asked.value("message", "").empty());
    ASSERT_EQ(c.post("/User/sendCode", {{"mpno", c.encrypt("13800000003")}, {"type", "3"}})["code"], 0);
    const std::string code = latestCode("13800000003");
    ASSERT_FALSE(code.empty());
    // Chooses a guess that cannot equal the real code. The refusal does not spend the code, which
    // still works further down.
    EXPECT_EQ(c.post("V3/BookingPassenger/requestBookingRide", with(params, {{"check_code", code == "000000" ? "111111" : "000000"}}))["code"], 212)
        << "a wrong code";
    // A tourism booking carries no code and is never asked.
    auto tourism = c.post("V3/BookingPassenger/requestBookingTourismRide",
                          with(without(booking(21, kTiananmen, kGuomao), "check_code"), {{"scene_id", "3"}}));
    EXPECT_EQ(tourism["code"], 0) << tourism.dump();
    // The same booking as the first, now with the code; being accepted also verifies the phone.
    auto booked = c.post("V3/BookingPassenger/requestBookingRide", with(params, {{"check_code", code}}));
    ASSERT_EQ(booked["code"], 0) << booked.dump();
    // The phone is verified now: the next booking needs no code.
    EXPECT_EQ(c.post("V3/BookingPassenger/requestBookingRide", with(booking(1, kTiananmen, kGuomao), {{"plan_start_time", departure(5 * 3600)}}))["code"], 0);
    // Turns the check on again for this phone, so that even a verified user is asked.
    ASSERT_EQ(postJson(apiPort(), "/__sim/phonecheck", {{"phone", "13800000003"}, {"on", true}})["code"], 0);
    // Uses a ride type and an hour not booked before, so the answer is about the code and not
    // about a clash.
    EXPECT_EQ(c.post("V3/BookingPassenger/requestBookingRide", with(booking(2, kTiananmen, kGuomao), {{"plan_start_time", departure(9 * 3600)}}))["code"], 212);
}

TEST_F(BookingTest, ABookingWritesTheWholeRideAndItsVoiceNote) {
    OperatorClient c = logIn("13800000001", "abc123");
    const std::string start = departure(6 * 3600);  // clear of the scenario's open orders
    // Sets nearly every optional field, so that the checks below can follow each one into the
    // ride.
    auto booked = c.post("V3/BookingPassenger/requestBookingRide",
                         with(booking(3, kTiananmen, kGuomao, 2), {{"plan_start_time", start}, {"multi_ride", "1"}, {"ride_category", "1"},
                                                                   {"tip_price", "5"}, {"price", "30.000000"}, {"time_type", "2"},
                                                                   {"initiator_comment", "我在路边等"}}));
    ASSERT_EQ(booked["code"], 0) << booked.dump();
    EXPECT_FALSE(booked.value("message", "").empty());
    const Json ride = rideOf(booked);
    // Ids of booked rides start at 100001, which keeps them apart from smaller ones.
    EXPECT_GE(ride["id"].get<std::int64_t>(), 100001);
    EXPECT_EQ(ride["status"], "new");
    EXPECT_EQ(ride["type"], 3);
    // Comes back as the same text that was sent. The price, person count and ride type were sent
    // as text too, but come back as numbers.
    EXPECT_EQ(ride["plan_start_time"], start);
    EXPECT_EQ(ride["price"], 30);
    EXPECT_EQ(ride["person_num"], 2);
    EXPECT_EQ(ride["time_type"], 2);
    EXPECT_EQ(ride["initiator_comment"], "我在路边等");
    EXPECT_EQ(ride["from_poi"]["short_address"], kTiananmen.name);
    // No city was sent; the server finds it from the coordinates.
    EXPECT_EQ(ride["from_poi"]["city"]["city_name"], "北京");
    EXPECT_EQ(ride["to_poi"]["city"]["baidu_city_id"], kBeijingMapId);
    // Here because the booking asked for multi_ride.
    EXPECT_TRUE(ride["mride_price_info"].contains("mride_price"));
    EXPECT_EQ(ride["passenger_user_info"]["phone"], "13800000001");

    // The order detail: the passenger's own; anyone else reads it without the phones.
    const std::string id = std::to_string(ride["id"].get<std::int64_t>());
    // The path has the driver's name in it but serves the passenger as well, and it is the way to
    // read a ride back in the checks below.
    auto detail = c.post("/BookingDriver/getRideOrderDetail", {{"ride_id", id}});
    ASSERT_EQ(detail["code"], 0);
    EXPECT_EQ(detail["ride"]["id"], ride["id"]);
    OperatorClient other = logIn("13800000002", "abc123");
    auto seen = other.post("/BookingDriver/getRideOrderDetail", {{"ride_id", id}});
    EXPECT_EQ(seen["code"], 0);
    // The order is readable for another user, but the phone key is left out entirely, not blanked.
    EXPECT_FALSE(seen["ride"]["passenger_user_info"].contains("phone"));

    // A voice note this passenger uploaded goes with the ride; another's does not.
    auto upload = c.upload("/System/uploadVoiceMessage", {{"duration_seconds", "3"}}, {"data", kAmrNote, true});
    ASSERT_EQ(upload["code"], 0);
    // The same bytes uploaded by another user, so that what differs is the owner.
    auto foreign = other.upload("/System/uploadVoiceMessage", {{"duration_seconds", "4"}}, {"data", kAmrNote, true});
    const std::string foreignUrl = foreign.value("url", "");
    const std::string ownUrl = upload.value("url", "");
    // The ride is this passenger's, the recording is not.
    EXPECT_EQ(c.post("/BookingPassenger/setRideVoiceMessage", {{"ride_id", id}, {"url", foreignUrl}})["code"], 216);
    // The other way round: the user owns the recording but not the ride. Both have to match.
    EXPECT_EQ(other.post("/BookingPassenger/setRideVoiceMessage", {{"ride_id", id}, {"url", foreignUrl}})["code"], 216);
    ASSERT_EQ(c.post("/BookingPassenger/setRideVoiceMessage", {{"ride_id", id}, {"url", ownUrl}})["code"], 0);
    auto noted = c.post("/BookingDriver/getRideOrderDetail", {{"ride_id", id}})["ride"];
    EXPECT_EQ(noted["voice_msg"]["url"], upload["url"]);
    // The length given as text at the upload, now a number in the ride. It is taken from there and
    // not sent again when the note is attached.
    EXPECT_EQ(noted["voice_msg"]["duration_seconds"], 3);
    ASSERT_EQ(c.post("/BookingPassenger/removeRideVoiceMessage", {{"ride_id", id}})["code"], 0);
    // Removal takes the key away, so a client can test for its presence.
    EXPECT_FALSE(c.post("/BookingDriver/getRideOrderDetail", {{"ride_id", id}})["ride"].contains("voice_msg"));

    // Goods and tourism parts.
    auto goods = c.post("V3/BookingPassenger/requestBookingRide",
                        with(booking(1, kTiananmen, kGuomao), {{"plan_start_time", departure(5 * 3600)}, {"ride_category", "2"},
                                                               {"pkg_desc", "文件"}, {"recipient_name", "李雷"}, {"recipient_gender", "2"},
                                                               {"recipient_phone", "13912345678"}}));
    ASSERT_EQ(goods["code"], 0) << goods.dump();
    const Json pkg = rideOf(goods)["pkg_info"];
    // Exact comparison: the gender has become a number, and the server has added the id of the
    // ride the parcel belongs to.
    EXPECT_EQ(pkg, (Json{{"pkg_desc", "文件"}, {"recipient_name", "李雷"}, {"recipient_gender", 2}, {"recipient_phone", "13912345678"},
                         {"ride_id", rideOf(goods)["id"]}}));
    EXPECT_EQ(rideOf(goods)["ride_category"], 2);
    const std::string back = departure(8 * 3600);
    auto tourism = c.post("V3/BookingPassenger/requestBookingTourismRide",
                          with(without(booking(21, kTiananmen, kGuomao), "check_code"),
                               {{"plan_start_time", departure(6 * 3600)}, {"scene_id", "3"}, {"plan_return_time", back}}));
    ASSERT_EQ(tourism["code"], 0) << tourism.dump();
    // The request gave only the scene's number; the server put in the scene itself.
    EXPECT_EQ(rideOf(tourism)["tourism_info"]["scene"]["name"], "国贸大厦");
    EXPECT_EQ(rideOf(tourism)["tourism_info"]["plan_return_time"], back);

    // `sim ride`: the newest ride once its fields match.
    auto matched = postJson(apiPort(), "/__sim/ride", {{"phone", "13800000001"}, {"match", {{"tourism_info.scene.id", "3"}, {"type", "21"}}}});
    EXPECT_EQ(matched["ride"], rideOf(tourism)["id"]);
    // Only the newest ride is looked at. The older type 3 booking does not match, so the answer is
    // null with a message naming the field that differed.
    auto notYet = postJson(apiPort(), "/__sim/ride", {{"phone", "13800000001"}, {"match", {{"type", "3"}}}});
    EXPECT_TRUE(notYet["ride"].is_null());
    EXPECT_NE(notYet["message"].get<std::string>().find("type"), std::string::npos);
}

TEST_F(BookingTest, AVoiceNoteChangeDoesNotUndoAMessageSentBesideIt) {
    // The client sends the message and the voice note's removal at once; whichever the
    // server takes first, both stay.
    OperatorClient c = logIn("13800000001", "abc123");
    auto booked = c.post("V3/BookingPassenger/requestBookingRide",
                         with(booking(3, kTiananmen, kGuomao), {{"plan_start_time", departure(6 * 3600)}}));
    ASSERT_EQ(booked["code"], 0) << booked.dump();
    const std::string id = std::to_string(rideOf(booked)["id"].get<std::int64_t>());
    // Whether the two requests really overlap depends on timing, so the pair is repeated. The
    // round number in the text keeps a lost change from hiding behind the previous round's
    // message.
    for (int round = 0; round < 60; ++round) {
        const std::string message = "有行李" + std::to_string(round);
        // Each thread gets its own client object in the same session, so the two do not share one
        // object's state.
        OperatorClient voice = c;
        std::thread removal([&] { EXPECT_EQ(voice.post("/BookingPassenger/removeRideVoiceMessage", {{"ride_id", id}})["code"], 0); });
        // EXPECT and not ASSERT: an early return before the join would destroy a running thread,
        // which ends the whole program.
        EXPECT_EQ(c.post("/BookingPassenger/updateBookingRide", {{"ride_id", id}, {"initiator_comment", message}})["code"], 0);
        // Both requests must be finished before the ride is read, and the thread uses this round's
        // voice object by reference.
        removal.join();
        const Json ride = c.post("/BookingDriver/getRideOrderDetail", {{"ride_id", id}})["ride"];
        // Fails if the removal wrote back a ride it had read before the message was stored.
        ASSERT_EQ(ride["initiator_comment"], message) << "round " << round;
    }
}

TEST_F(BookingTest, ScenesArePagedInAStableOrderWithTheirPictures) {
    OperatorClient guest = client();
    // 30 scenes in pages of 21 give 21 on the first and 9 on the second, so the second begins with
    // id 22.
    auto first = guest.post("/Menu/getSceneList", {{"page", "1"}, {"page_size", "21"}, {"role", "1"}});
    ASSERT_EQ(first["code"], 0) << first.dump();
    EXPECT_EQ(first["total_count"], 30);
    ASSERT_EQ(first["list"].size(), 21u);
    auto second = guest.post("/Menu/getSceneList", {{"page", "2"}, {"page_size", "21"}});
    ASSERT_EQ(second["list"].size(), 9u);
    EXPECT_EQ(first["list"][0]["id"], 1);
    EXPECT_EQ(second["list"][0]["id"], 22);
    // A page past the end is an empty list, while page 0 is refused as a bad value.
    EXPECT_EQ(guest.post("/Menu/getSceneList", {{"page", "3"}, {"page_size", "21"}})["list"].size(), 0u);
    EXPECT_EQ(guest.post("/Menu/getSceneList", {{"page", "0"}})["code"], 215);
    for (const char* key : {"id", "lat", "lon", "name", "address", "long_address", "image_url", "url", "desc"}) {
        EXPECT_TRUE(first["list"][0].contains(key)) << key;
    }
    const std::string picture = first["list"][0]["image_url"];
    const std::string prefix = "http://127.0.0.1:" + std::to_string(apiPort());
    // An ASSERT, because the lines below cut this prefix off to get the path, which makes sense
    // only if it is there.
    ASSERT_EQ(picture.rfind(prefix, 0), 0u) << picture;
    int status = 0;
    const std::string png = getText(apiPort(), picture.substr(prefix.size()), &status);
    EXPECT_EQ(status, 200);
    // A PNG file begins with one non-text byte followed by the letters PNG, hence the start at 1.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(getText(apiPort(), picture.substr(prefix.size()), &status), png) << "the same picture each time";
    // Only the status matters here, so the returned text is dropped.
    getText(apiPort(), "/files/scene/999.png", &status);
    EXPECT_EQ(status, 404);

    // Replaces the whole list with an empty one. The scene list then answers with a count of 0,
    // not an error.
    ASSERT_EQ(postJson(apiPort(), "/__sim/scenes", {{"scenes", Json::array()}})["code"], 0);
    auto none = guest.post("/Menu/getSceneList", {{"page", "1"}, {"page_size", "21"}});
    EXPECT_EQ(none["total_count"], 0);
    EXPECT_EQ(postJson(apiPort(), "/__sim/scenes", {{"scenes", {{{"id", 1}, {"lat", 39.9}}}}})["code"], 215) << "a scene needs its fields";
}

TEST_F(BookingTest, PhrasesByKindAndTheLeastChatMessage) {
    OperatorClient guest = client();
    // A count is compared only for rows that expect code 0; the refused rows carry 0 as a filler.
    struct Case {
        const char* path;
        Params params;
        int code;
        std::size_t count;
    } cases[] = {{"/BookingPassenger/getTakeAWordList", {{"type", "0"}}, 0, 5},
                 {"/BookingPassenger/getTakeAWordList", {{"type", "2"}}, 0, 4},
                 {"/BookingPassenger/getTakeAWordList", {{"type", "3"}}, 0, 4},
                 {"/BookingPassenger/getTakeAWordList", {{"type", "1"}}, 215, 0},
                 {"/Route/getRouteBaseCommentList", {{"route_type", "7"}}, 0, 3},
                 {"/Route/getRouteBaseCommentList", {{"route_type", "x"}}, 215, 0}};
    for (const auto& k : cases) {
        auto reply = guest.post(k.path, k.params);
        EXPECT_EQ(reply["code"], k.code) << k.path << " " << k.params[0].second;
        if (k.code == 0) {
            // An ASSERT, because the next line reads the first entry.
            ASSERT_EQ(reply["list"].size(), k.count) << k.params[0].second;
            EXPECT_TRUE(reply["list"][0]["content"].is_string());
        }
    }
    OperatorClient c = logIn("13800000001", "abc123");
    OperatorClient driver = logIn("13800000002", "abc123");
    // A message is addressed by cid, so the driver's has to be fetched first.
    const std::string driverCid = driver.post("/User/userInfoGet", {})["userinfo"].value("cid", "");
    auto sent = c.post("V3/Chat/sendChatMsg", {{"msg_type", "1"}, {"message", "你好"}, {"friend_cid", driverCid}});
    ASSERT_EQ(sent["code"], 0) << sent.dump();
    // 14 characters, the length of a full compact time down to the second.
    EXPECT_EQ(sent["timestamp"].get<std::string>().size(), 14u);
    EXPECT_EQ(c.post("V3/Chat/sendChatMsg", {{"msg_type", "1"}, {"message", ""}, {"friend_cid", driverCid}})["code"], 0) << "an empty text is kept";
    // The same 214 that a phone number without an account gets.
    EXPECT_EQ(c.post("V3/Chat/sendChatMsg", {{"msg_type", "1"}, {"message", "你好"}, {"friend_cid", "nobody"}})["code"], 214);
}

TEST_F(BookingTest, TheNextRepliesOfAPathCanBeHeldOrAnswered) {
    OperatorClient guest = client();
    // Prepares two replies for this path; the request after them is handled normally again.
    ASSERT_EQ(postJson(apiPort(), "/__sim/answer", {{"path", "V3/BookingPassenger/requestPriceRange"}, {"code", 1534}, {"message", "暂停服务"}, {"count", 2}})["code"], 0);
    for (int i = 0; i < 2; ++i) {
        auto reply = guest.post("V3/BookingPassenger/requestPriceRange", trip(3, kTiananmen, kGuomao));
        EXPECT_EQ(reply["code"], 1534);
        EXPECT_EQ(reply["message"], "暂停服务");
    }
    EXPECT_EQ(guest.post("V3/BookingPassenger/requestPriceRange", trip(3, kTiananmen, kGuomao))["code"], 0) << "two answers only";
    // Checks still run first: a bad signature is no answered reply.
    ASSERT_EQ(postJson(apiPort(), "/__sim/answer", {{"path", "/Menu/getSceneList"}, {"code", 0}, {"message", "ok"}})["code"], 0);
    // The lambda is called on the spot to build a Tamper value with only the signature spoiled.
    EXPECT_EQ(guest.post("/Menu/getSceneList", {}, [] {
        Tamper bad;
        bad.sig = "bad";
        return bad;
    }())["code"], 202);
    // The prepared reply is still there, so the request refused with 202 did not use it up.
    EXPECT_EQ(guest.post("/Menu/getSceneList", {})["message"], "ok");
    // A delay can only be set for a path the server has; the second request has a known path but a
    // negative time.
    EXPECT_EQ(postJson(apiPort(), "/__sim/delay", {{"path", "/No/such"}, {"seconds", 1}})["code"], 204);
    EXPECT_EQ(postJson(apiPort(), "/__sim/delay", {{"path", "/Menu/getSceneList"}, {"seconds", -1}})["code"], 215);
}

TEST_F(BookingTest, TheBookingPagesOfTheWebHost) {
    // Matching the title as well as the status tells the pages apart, so one page served for all
    // paths would fail.
    struct Page {
        const char* path;
        const char* title;
    } pages[] = {{"/static/h5/zhuanche/billing.html", "计费规则"},
                 {"/static/h5/zhuanche/billing_rule/index_cj.html", "城际计费规则"},
                 {"/static/h5/zhuanche/shunlu/sls.html", "物急送规则说明"},
                 {"/static/h5/zhuanche/shunlu/sls_xy.html", "物急送服务协议"},
                 {"/static/h5/zhuanche/vidadu/html/bxrule.html", "保险说明"},
                 {"/static/h5/zhuanche/duopin/rule.html", "拼车1+1规则"},
                 {"/static/h5/zhuanche/vidadu/html/ktqy.html", "开通区域"}};
    for (const auto& p : pages) {
        int status = 0;
        // These pages come from the web host's port, not from the API port used elsewhere.
        const std::string html = getText(webPort(), p.path, &status);
        EXPECT_EQ(status, 200) << p.path;
        EXPECT_NE(html.find(std::string("<title>") + p.title + "</title>"), std::string::npos) << p.path;
    }
    const std::string served = getText(webPort(), "/static/h5/zhuanche/vidadu/html/ktqy.html");
    EXPECT_NE(served.find("天津"), std::string::npos);
    // The page of opened areas follows the live list: a city switched off through the API port is
    // missing from the web page's next load.
    ASSERT_EQ(postJson(apiPort(), "/__sim/served", {{"city", "天津"}, {"on", false}})["code"], 0);
    EXPECT_EQ(getText(webPort(), "/static/h5/zhuanche/vidadu/html/ktqy.html").find("天津"), std::string::npos);
}

TEST_F(BookingTest, TheAddressScreensKeysAreStoredAsPointsOrRefusedWhole) {
    OperatorClient c = logIn("13800000001", "abc123");
    // The four keys of one address belong together. A request with only some of them is refused.
    const Params home = {{"living_lon", "116.374720"}, {"living_lat", "39.943940"}, {"living_long_address", "北京市海淀区中关村广场"},
                         {"living_short_address", "中关村广场"}};
    const Params work = {{"working_lon", "116.440307"}, {"working_lat", "39.917261"}, {"working_long_address", "北京市朝阳区国贸大厦"},
                         {"working_short_address", "国贸大厦"}};
    // Kept to compare with after each refusal.
    const auto before = c.post("/User/userInfoGet", {})["userinfo"]["user_profile_info"];
    // Most rows hold one bad value beside good ones. The row with "7:5" sends a complete home
    // address too, so storing the good part before finding the bad time would show up.
    struct Case {
        const char* what;
        Params params;
    } refused[] = {{"three of four values", without(home, "living_long_address")},
                   {"latitude 91", with(home, {{"living_lat", "91"}})},
                   {"longitude no number", with(work, {{"working_lon", "east"}})},
                   {"empty short address", with(work, {{"working_short_address", ""}})},
                   {"short address of 101", with(work, {{"working_short_address", std::string(101, 'a')}})},
                   {"on-work 7:5", with(home, {{"onwork_time", "7:5"}})},
                   {"off-work 24:00", {{"offwork_time", "24:00"}}}};
    for (const auto& r : refused) {
        EXPECT_EQ(c.post("/User/updateUserInfo", r.params)["code"], 215) << r.what;
        // Compares the whole profile record, so a partly stored address or time is noticed
        // whichever key it touched.
        EXPECT_EQ(c.post("/User/userInfoGet", {})["userinfo"]["user_profile_info"], before) << r.what << ": nothing stored";
    }
    Params all = home;
    // Both addresses and both times go in one request, which has to store all of them together.
    all.insert(all.end(), work.begin(), work.end());
    all.insert(all.end(), {{"onwork_time", "07:45"}, {"offwork_time", "18:15"}});
    auto saved = c.post("/User/updateUserInfo", all);
    ASSERT_EQ(saved["code"], 0) << saved.dump();
    const Json profile = saved["userinfo"]["user_profile_info"];
    EXPECT_EQ(profile["living_point"]["short_address"], "中关村广场");
    // The business name is filled from the short address, as no key for it was sent.
    EXPECT_EQ(profile["living_point"]["business"], "中关村广场");
    // The coordinate stays text just as it was sent, with its last zero; a trip through a number
    // would lose that.
    EXPECT_EQ(profile["living_point"]["latitude"], "39.943940");
    // Worked out from the coordinates, as for a ride's endpoints.
    EXPECT_EQ(profile["working_point"]["city"]["city_name"], "北京");
    EXPECT_EQ(profile["onwork_time"], "07:45");
    EXPECT_EQ(profile["offwork_time"], "18:15");
}

}  // namespace
}  // namespace simtest
