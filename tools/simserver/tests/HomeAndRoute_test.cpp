// The homes' paths: the home information follows the world, events and startup pages follow
// the clock, routes are published, listed, cancelled and voiced by their own driver only.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/tests/SimFixture.h"
#include "tools/simserver/web/WebModule.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

// The string constructor takes the count first, so this is the six-character AMR header followed
// by 320 identical bytes. The clip's length in seconds is not computed from it: each upload states
// its own duration_seconds, 4 in one test and 6 in another.
const std::string kRouteAmr = std::string("#!AMR\n") + std::string(320, '\x3c');

// The fifteen parameters of a publication, with the given changes.
Params routeParams(const std::string& cid, const Params& changes = {}) {
    // The defaults make a publication that the server accepts from a certified driver, so a test
    // row needs to name only what it spoils. The start time is worked out at each call, one hour
    // ahead, which keeps it in the future however late the test runs.
    Params p = {{"user_cid", cid},
                {"route_type", "3"},
                {"plan_start_time", simserver::Clock::compactTime(simserver::Clock().now() + 3600)},
                {"start_longitude", "116.400000"},
                {"start_latitude", "39.900000"},
                {"start_address", "天安门"},
                {"start_long_address", "北京市东城区"},
                {"start_baidu_city_id", "131"},
                {"end_longitude", "116.327000"},
                {"end_latitude", "39.990000"},
                {"end_address", "中关村"},
                {"end_long_address", "北京市海淀区"},
                {"end_baidu_city_id", "131"}};
    // Params is a sequence of pairs, not a map, so a plain append would send the same key twice. A
    // known key is overwritten in place: {"route_type", "7"} turns the default 3 into 7. Nothing
    // here can remove a default.
    for (const auto& [key, value] : changes) {
        bool replaced = false;
        for (auto& entry : p) {
            if (entry.first == key) {
                entry.second = value;
                replaced = true;
            }
        }
        // Optional parameters that have no default, such as initiator_comment, are added at the
        // end.
        if (!replaced) p.emplace_back(key, value);
    }
    return p;
}

class HomeRouteTest : public SimFixture {
protected:
    // Reads the cid straight from the server's world instead of over HTTP. The phone must belong
    // to the loaded scenario, because the result of the lookup is dereferenced unchecked.
    std::string cidOf(const std::string& phone) { return server().world().userByPhone(phone)->cid; }
    // The default world with a boot ad and startup pages.
    void useHomeScenario() {
        const std::string file = std::filesystem::path(defaultScenarioPath()).parent_path().string() + "/home.json";
        // A fatal assertion in a helper leaves only the helper, so after a failed reset the
        // calling test still runs on. The reset swaps the whole scenario; a test that logs in
        // should call this first, so that its sessions and cids belong to the new world.
        ASSERT_EQ(postJson(apiPort(), "/__sim/reset", {{"scenario", file}})["code"], 0);
    }
};

// Sends refused requests from three accounts and then looks into the world to see that none of
// them left a trace. An error code alone would not show that a request was turned down before it
// stored anything.
TEST_F(HomeRouteTest, RefusalsOfOtherUsersAndBadValues) {
    OperatorClient driver = logIn("13800000002", "abc123");
    OperatorClient passenger = logIn("13800000001", "abc123");
    OperatorClient uncertified = logIn("13800000004", "abc123");
    const std::string driverCid = cidOf("13800000002");
    const std::string passengerCid = cidOf("13800000001");
    const std::string routeId = std::to_string(server().world().routesOf(server().world().userByPhone("13800000002")->id)[0].id);
    // This address really is issued by the server, but to the passenger. It lets the table tell an
    // address owned by someone else from one that was never issued.
    auto voice = passenger.upload("/System/uploadVoiceMessage", {{"duration_seconds", "4"}}, {"data", kRouteAmr, true});
    ASSERT_EQ(voice["code"], 0);
    const std::string othersVoice = voice["url"];

    // The client is a pointer because many rows share the same three logged-in sessions.
    struct Row {
        const char* what;
        OperatorClient* client;
        const char* path;
        Params params;
        int code;
    };
    // Most rows are valid except for one point, so the code can be traced to that point. The voice
    // rows work in pairs: the passenger owns the address but not the route, then the driver owns
    // the route but not the address, and both get 216. The uncertified user publishes under their
    // own cid, so 218 is not hidden by 216. The missing end is written out by hand because
    // routeParams cannot leave a parameter out.
    const Row rows[] = {
        {"home of another cid", &passenger, "/User/getUserHomeInfo", {{"user_cid", driverCid}}, 216},
        {"events of another cid", &passenger, "/Menu/getSysEventList", {{"role", "1"}, {"user_cid", driverCid}}, 216},
        {"events of a bad role", &passenger, "/Menu/getSysEventList", {{"role", "x"}}, 215},
        {"orders of another cid", &passenger, "/BookingPassenger/getBookingRideList",
         {{"user_cid", driverCid}, {"filter_by", "todo"}, {"page", "1"}, {"page_size", "20"}}, 216},
        {"orders of a bad page", &passenger, "/BookingPassenger/getBookingRideList",
         {{"user_cid", passengerCid}, {"filter_by", "todo"}, {"page", "zwei"}, {"page_size", "20"}}, 215},
        {"driver orders of another cid", &passenger, "/BookingDriver/getRideOrderList",
         {{"user_cid", driverCid}, {"filter_by", "in_pregress"}}, 216},
        {"routes of another cid", &passenger, "/Route/getRouteList", {{"user_cid", driverCid}}, 216},
        {"publishing for another cid", &passenger, "/Route/addRoute", routeParams(driverCid), 216},
        {"an uncertified publisher", &uncertified, "/Route/addRoute", routeParams(cidOf("13800000004")), 218},
        {"an unknown route type", &driver, "/Route/addRoute", routeParams(driverCid, {{"route_type", "5"}}), 215},
        {"a time that does not parse", &driver, "/Route/addRoute", routeParams(driverCid, {{"plan_start_time", "20261301120000"}}), 215},
        {"a latitude out of range", &driver, "/Route/addRoute", routeParams(driverCid, {{"start_latitude", "91.0"}}), 215},
        {"a longitude that is no number", &driver, "/Route/addRoute", routeParams(driverCid, {{"end_longitude", "东经"}}), 215},
        {"a missing end", &driver, "/Route/addRoute", Params{{"user_cid", driverCid}, {"route_type", "3"}}, 201},
        {"cancelling another's route", &passenger, "/Route/cancelRoute", {{"route_id", routeId}, {"auto", "0"}}, 216},
        {"cancelling an unknown route", &driver, "/Route/cancelRoute", {{"route_id", "999999"}, {"auto", "0"}}, 215},
        {"voicing another's route", &passenger, "/Route/setVoiceMessage", {{"route_id", routeId}, {"url", othersVoice}}, 216},
        {"an address not issued to the driver", &driver, "/Route/setVoiceMessage", {{"route_id", routeId}, {"url", othersVoice}}, 216},
        {"an address never issued", &driver, "/Route/setVoiceMessage",
         {{"route_id", routeId}, {"url", "http://127.0.0.1:1/files/voice/nothing.amr"}}, 216},
    };
    // The checks in the loop are non-fatal, so one wrong row does not hide the rest; the trace
    // names the row that failed.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto reply = row.client->post(row.path, row.params);
        EXPECT_EQ(reply["code"], row.code) << reply.dump();
    }
    // Sends the refused publication a second time to compare the text shown to the user.
    EXPECT_EQ(uncertified.post("/Route/addRoute", routeParams(cidOf("13800000004")))["message"], "您还未完成车主认证，无法公开行程哦");
    // Nothing of the refused publications was stored; the scenario's route is untouched.
    const auto routes = server().world().routesOf(server().world().userByPhone("13800000002")->id);
    // Must be fatal, since the next line indexes the first route. One route means that the
    // driver's own refused publications added nothing to the scenario's.
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_FALSE(routes[0].record.contains("voice_msg"));
    EXPECT_TRUE(server().world().routesOf(server().world().userByPhone("13800000004")->id).empty());
}

// One story told in order: counts from the scenario, a new intercity route, its voice note, the
// clock passing its start, its cancellation. Each stage relies on the state left by the one
// before, so the steps cannot be reordered freely.
TEST_F(HomeRouteTest, HomeCountsAndRoutesFollowTheWorld) {
    useHomeScenario();
    OperatorClient passenger = logIn("13800000001", "abc123");
    OperatorClient driver = logIn("13800000002", "abc123");
    const std::string passengerCid = cidOf("13800000001");
    const std::string driverCid = cidOf("13800000002");

    auto home = passenger.post("/User/getUserHomeInfo", {{"user_cid", passengerCid}})["info"];
    auto orders = passenger.post("/BookingPassenger/getBookingRideList",
                                 {{"user_cid", passengerCid}, {"filter_by", "todo"}, {"page", "1"}, {"page_size", "20"}});
    ASSERT_EQ(orders["code"], 0);
    // The home's count is compared with the list itself, so the two answers must agree. This works
    // because the page size of 20 is larger than the two orders in total.
    EXPECT_EQ(home["passenger_todo_count_v3"], orders["list"].size());
    EXPECT_EQ(orders["total_count"], 2);
    // Earliest start first; the driver shows once the order is taken.
    EXPECT_EQ(orders["list"][0]["status"], "replied");
    EXPECT_TRUE(orders["list"][0].contains("driver_user_info"));
    EXPECT_FALSE(orders["list"][1].contains("driver_user_info"));
    EXPECT_EQ(home["drivers_count"], 1);
    EXPECT_EQ(home["nearby_user_avatars"].size(), 1u);
    EXPECT_EQ(home["today_shake_times"], 10);
    EXPECT_EQ(home["onekey_ad_list"].size(), 2u);
    // The port differs between runs, so the expected address is built from the running web
    // server's port.
    EXPECT_EQ(home["boot_ad"]["image_url"], "http://127.0.0.1:" + std::to_string(webPort()) + "/images/boot_ad.png");

    auto driverHome = driver.post("/User/getUserHomeInfo", {{"user_cid", driverCid}})["info"];
    // The filter value goes over the wire letter for letter, so it must stay as it is written here
    // and in the refusal table.
    auto inProgress = driver.post("/BookingDriver/getRideOrderList", {{"user_cid", driverCid}, {"filter_by", "in_pregress"}});
    EXPECT_EQ(driverHome["driver_todo_count"], inProgress["list"].size());
    EXPECT_EQ(driverHome["driver_todo_count"], 1);
    EXPECT_EQ(driverHome["driver_allVerified"], 3);
    EXPECT_TRUE(driverHome.contains("driver_city_infos"));
    // The scenario's only route for this driver is not intercity; the field appears further down,
    // once a type 7 route is published.
    EXPECT_FALSE(driverHome.contains("driver_intercity_infos"));

    // An intercity publication: listed with its id and the seconds left; the home sees it.
    auto added = driver.post("/Route/addRoute", routeParams(driverCid, {{"route_type", "7"}, {"initiator_comment", "城际顺风"}}));
    ASSERT_EQ(added["code"], 0) << added.dump();
    const long long newId = added["route_id"];
    auto routes = driver.post("/Route/getRouteList", {{"user_cid", driverCid}, {"page", "1"}, {"page_size", "20"}});
    ASSERT_EQ(routes["list"].size(), 2u);
    // The order of the list is not assumed: with exactly two entries, if the first is not the new
    // route, the second must be. The reference points into routes, so it must not be used after
    // routes is assigned again below.
    const Json& intercity = routes["list"][0]["id"] == newId ? routes["list"][0] : routes["list"][1];
    EXPECT_EQ(intercity["route_type"], 7);
    EXPECT_EQ(intercity["start_point"]["latitude"], "39.900000");
    EXPECT_EQ(intercity["initiator_comment"], "城际顺风");
    // The start was set 3600 seconds ahead and written in whole seconds, so the time left cannot
    // exceed 3600. The lower bound allows about 100 seconds for a slow run.
    EXPECT_GT(intercity["timeout"].get<long long>(), 3500);
    EXPECT_LE(intercity["timeout"].get<long long>(), 3600);
    EXPECT_TRUE(driver.post("/User/getUserHomeInfo", {{"user_cid", driverCid}})["info"].contains("driver_intercity_infos"));

    // A voice note uploaded by the driver goes with the route.
    auto voice = driver.upload("/System/uploadVoiceMessage", {{"duration_seconds", "6"}}, {"data", kRouteAmr, true});
    ASSERT_EQ(driver.post("/Route/setVoiceMessage", {{"route_id", std::to_string(newId)}, {"url", voice["url"]}})["code"], 0);

    // Past the start: still listed, timed out; no longer live for the home.
    postJson(apiPort(), "/__sim/clock", {{"advance", 3 * 3600}});
    routes = driver.post("/Route/getRouteList", {{"user_cid", driverCid}});
    // The clock went 10800 seconds forward and the new route started after 3600, so it is some
    // 7200 seconds late; the timeout stops at 0 and does not go negative. The scenario's route
    // must also start within those three hours for this to hold.
    for (const Json& route : routes["list"]) EXPECT_EQ(route["timeout"], 0);
    driverHome = driver.post("/User/getUserHomeInfo", {{"user_cid", driverCid}})["info"];
    EXPECT_FALSE(driverHome.contains("driver_city_infos"));
    EXPECT_FALSE(driverHome.contains("driver_intercity_infos"));
    // The same call gave 1 before the clock moved: a driver whose routes have all started no
    // longer counts.
    EXPECT_EQ(passenger.post("/User/getUserHomeInfo", {})["info"]["drivers_count"], 0);

    // Cancelled: gone from the list; the control interface still tells its fields.
    auto cancelled = driver.post("/Route/cancelRoute", {{"user_cid", driverCid}, {"route_id", std::to_string(newId)}, {"auto", "0"}});
    EXPECT_EQ(cancelled["route_id"], newId);
    EXPECT_EQ(driver.post("/Route/getRouteList", {{"user_cid", driverCid}})["list"].size(), 1u);
    auto control = getJson(apiPort(), "/__sim/routes?phone=13800000002");
    // The new route is expected last, after the scenario's own. Its fields are compared as text
    // here, so the route type is "7", while the driver's list gave the number 7.
    const Json& last = control["routes"].back();
    EXPECT_EQ(last["id"], newId);
    EXPECT_EQ(last["fields"]["route_type"], "7");
    EXPECT_EQ(last["fields"]["cancelled"], "1");
    EXPECT_EQ(last["fields"]["end_address"], "中关村");
    EXPECT_NE(last["fields"]["voice_url"], "");

    // Consent to booking rides, and the driver's state through the control interface.
    OperatorClient uncertified = logIn("13800000004", "abc123");
    // Consent does not depend on certification: the same account is refused with 218 when it
    // publishes a route.
    ASSERT_EQ(uncertified.post("/User/enableDriverBookingRide", {{"user_cid", cidOf("13800000004")}})["code"], 0);
    EXPECT_EQ(uncertified.post("/User/userInfoGet", {})["userinfo"]["user_profile_info"]["driver_booking_ride_enabled"], "Y");
    // The control interface finds the driver by phone and changes the running world. The session
    // opened above sees the new state without logging in again.
    ASSERT_EQ(postJson(apiPort(), "/__sim/driver", {{"phone", "13800000004"}, {"allVerified", 3}, {"account_status", 2},
                                                    {"complaint", {{"state", 1}}}})["code"], 0);
    auto changed = uncertified.post("/User/getUserHomeInfo", {})["info"];
    EXPECT_EQ(changed["driver_allVerified"], 3);
    EXPECT_EQ(changed["driver_account_status"], 2);
    EXPECT_EQ(changed["driver_complaint"]["state"], 1);
}

TEST_F(HomeRouteTest, LoggedOutHomeEventsAndStartupPages) {
    OperatorClient anonymous = client();
    // Checked before the home scenario is loaded, so the boot ad and pages found later must come
    // from that scenario.
    EXPECT_FALSE(anonymous.post("/User/getUserHomeInfo", {})["info"].contains("boot_ad")) << "the default world has none";
    EXPECT_TRUE(anonymous.post("/User/getStartupPageUrl", {})["startupPages"].empty());
    useHomeScenario();
    auto home = anonymous.post("/User/getUserHomeInfo", {})["info"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : home.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"boot_ad", "config_version", "onekey_ad_list", "onekey_ad_list_d"}));

    // Events by role and type, valid on the server's clock only.
    EXPECT_EQ(anonymous.post("/Menu/getSysEventList", {{"role", "1"}})["list"].size(), 2u);
    EXPECT_EQ(anonymous.post("/Menu/getSysEventList", {{"role", "2"}})["list"].size(), 1u);
    auto banner = anonymous.post("/Menu/getSysEventList", {{"role", "2"}, {"ad_type", "driver_search"}})["list"];
    ASSERT_EQ(banner.size(), 1u);
    EXPECT_EQ(banner[0]["ad_type"], "driver_search");
    auto pages = anonymous.post("/User/getStartupPageUrl", {});
    ASSERT_EQ(pages["startupPages"].size(), 2u);
    EXPECT_EQ(pages["startupPages"][1]["width"], 750);
    EXPECT_EQ(pages["show_time"], 3500);
    int status = 0;
    // The page address is absolute, while getText takes a port and a path, so everything before
    // the path is cut off. Fetching it proves that the address leads to a picture the server
    // really has.
    const std::string image = pages["startupPages"][1]["page_url"];
    getText(webPort(), image.substr(image.find("/images/")), &status);
    EXPECT_EQ(status, 200);

    // Moves the server 31 days on without reloading the scenario, so the same entries that were
    // found above are now past their validity.
    postJson(apiPort(), "/__sim/clock", {{"advance", 31 * 86400}});
    EXPECT_TRUE(anonymous.post("/Menu/getSysEventList", {{"role", "1"}})["list"].empty());
    EXPECT_TRUE(anonymous.post("/User/getStartupPageUrl", {})["startupPages"].empty());
    EXPECT_FALSE(anonymous.post("/User/getUserHomeInfo", {})["info"].contains("boot_ad"));
}

// The booking forms' banners: in every scenario, the same-city and intercity request ads name
// a drawn picture of the banner's proportions (the screen's width by 50 points), not a
// picture that the banner would show small in the middle of its band.
TEST(ScenarioAds, TheBookingBannersHaveTheBannersProportions) {
    // Counts the ads that were compared. Without it the test would pass if the directory held no
    // scenarios or the ad types were renamed.
    int checked = 0;
    // Reads the scenario files from the source tree and starts no server, so a new scenario file
    // is covered as soon as it is added.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KELO_SIMSERVER_SOURCE_DIR) + "/scenarios")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const nlohmann::json scenario = nlohmann::json::parse(text.str());
        for (const auto& ad : scenario.value("ads", nlohmann::json::array())) {
            const std::string type = ad.value("ad_type", "");
            if (type != "passenger_request" && type != "passenger_intercity_request") continue;
            SCOPED_TRACE(entry.path().filename().string() + " " + type);
            ++checked;
            const std::string url = ad.value("image_url", "");
            const std::string prefix = "{{WEB}}/images/";
            // A search allowed to match only at position 0 is a starts-with test. It has to be
            // fatal because the prefix is cut off by its length just below.
            ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
            const simserver::WebImage* image = simserver::findWebImage(url.substr(prefix.size()));
            ASSERT_TRUE(image) << url;
            // In a PNG the width takes bytes 16 to 19 and the height bytes 20 to 23, so 24 bytes
            // must be there before they are read.
            ASSERT_GE(image->size, 24u);
            // Joins four bytes, highest first, as PNG stores its numbers: 00 00 02 EE gives 750.
            // Each shifted byte is widened to 32 unsigned bits first, so a high byte cannot
            // overflow a signed int.
            auto word = [&](std::size_t at) {
                return (std::uint32_t{image->bytes[at]} << 24) | (std::uint32_t{image->bytes[at + 1]} << 16) |
                       (std::uint32_t{image->bytes[at + 2]} << 8) | image->bytes[at + 3];
            };
            const std::uint32_t width = word(16), height = word(20);
            // Cross-multiplied to test width / height = 375 / 50 without rounding. A picture of
            // 750 x 100 gives 37500 on both sides; 750 x 101 gives 37500 against 37875 and fails.
            EXPECT_EQ(width * 50, height * 375) << width << " x " << height;
        }
    }
    EXPECT_GE(checked, 2);
}

TEST(ServerClockTimes, CompactAndRelativeTexts) {
    using simserver::Clock;
    // The parser returns an optional; dereferencing it directly is fine only because this text is
    // a valid time.
    const double noon = *Clock::parseCompactTime("20261201120000");
    EXPECT_EQ(Clock::compactTime(noon), "20261201120000");
    EXPECT_EQ(Clock::compactTime(Clock::startOfDay(noon)), "20261201000000");
    // In turn: month 13, a 30 February that must not roll over into March, one digit short, the
    // right length with a letter at the end, and no text at all.
    for (const char* bad : {"20261301120000", "20260230120000", "2026120112000", "2026120112000x", ""}) {
        EXPECT_FALSE(Clock::parseCompactTime(bad)) << bad;
    }
    // The second argument is the base in seconds: 30 x 60 + 100 = 1900, and below 10000 - 2 x 3600
    // = 2800. An empty result compares unequal to a number, so a failed parse shows as a failed
    // check.
    EXPECT_EQ(Clock::parseRelativeTime("+30m", 100), 1900);
    EXPECT_EQ(Clock::parseRelativeTime("-2h", 10000), 2800);
    EXPECT_EQ(Clock::parseRelativeTime("+1d", 0), 86400);
    // The sign is required, digits must follow it, w is not a known unit, and a second sign is not
    // read as part of the number.
    for (const char* bad : {"30m", "+m", "+3w", "+-3m"}) EXPECT_FALSE(Clock::parseRelativeTime(bad, 0)) << bad;
}

}  // namespace
}  // namespace simtest
