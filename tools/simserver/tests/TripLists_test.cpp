// The my-orders lists: both sides' finished orders newest first in pages with the whole count,
// the review keys of each row, the filters each path takes, and the driver hiding a finished
// order from the driver's lists only.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

// Runs each test on the trip scenario with the passenger and the driver of its orders both logged
// in. The list helpers ask over the network as the app would, while some tests reach into
// server().world() directly to place a ride or to read what the replies must not show.
class TripListsTest : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        const std::string file = std::filesystem::path(defaultScenarioPath()).parent_path().string() + "/trip.json";
        // The expected ids and the count of 25 all rest on this scenario. A failed assertion in
        // SetUp() makes gtest skip the test body, so a missing file is reported here and not as a
        // row of wrong counts.
        ASSERT_EQ(postJson(apiPort(), "/__sim/reset", {{"scenario", file}})["code"], 0);
        passenger = logIn("13800000001", "abc123");
        driver = logIn("13800000002", "abc123");
        passengerCid = server().world().userByPhone("13800000001")->cid;
        driverCid = server().world().userByPhone("13800000002")->cid;
    }
    // Pages count from 1 and hold 20 rows. Numbers travel as text, as form parameters do.
    Json passengerList(const std::string& filter, int page) {
        return passenger.post("/BookingPassenger/getBookingRideList", {{"user_cid", passengerCid},
                                                                      {"filter_by", filter},
                                                                      {"order_by", "time_desc"},
                                                                      {"page", std::to_string(page)},
                                                                      {"page_size", "20"}});
    }
    // Differs from passengerList() in the client, the path and the cid, and the two paths accept
    // different filter words.
    Json driverList(const std::string& filter, int page) {
        return driver.post("/BookingDriver/getRideOrderList", {{"user_cid", driverCid},
                                                               {"filter_by", filter},
                                                               {"order_by", "time_desc"},
                                                               {"page", std::to_string(page)},
                                                               {"page_size", "20"}});
    }
    static std::vector<std::int64_t> ids(const Json& reply) {
        std::vector<std::int64_t> out;
        for (const auto& item : reply["list"]) out.push_back(item["id"].get<std::int64_t>());
        return out;
    }
    // Every history id of a list, page by page.
    std::vector<std::int64_t> allHistory(bool ofDriver) {
        std::vector<std::int64_t> out;
        // Three pages have room for 60 rows. With 25 orders the first gives 20, the second 5 and
        // the third none, so surplus or repeated rows would show up in the size.
        for (int page = 1; page <= 3; ++page) {
            auto more = ids(ofDriver ? driverList("history", page) : passengerList("history", page));
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }
    // The client and the cid are separate arguments, so that a test can send the request as the
    // driver, as another driver or as the passenger.
    Json hide(OperatorClient& who, const std::string& cid, std::int64_t ride) {
        return who.post("/BookingDriver/hideBookingRide", {{"user_cid", cid}, {"ride_id", std::to_string(ride)}});
    }

    // Placeholders that let the fixture be constructed. SetUp() assigns the logged-in clients over
    // them before a test body runs.
    OperatorClient passenger{0, ClientKeys::fromResources()};
    OperatorClient driver{0, ClientKeys::fromResources()};
    std::string passengerCid, driverCid;
};

TEST_F(TripListsTest, HistoryPagesNewestFirstWithTheWholeCountAndTheReviewKeys) {
    // Both sides took part in the same 25 orders, so one set of expectations serves both lists,
    // and only the record of the other side differs.
    for (bool ofDriver : {false, true}) {
        SCOPED_TRACE(ofDriver ? "driver" : "passenger");
        Json first = ofDriver ? driverList("history", 1) : passengerList("history", 1);
        ASSERT_EQ(first["code"], 0) << first.dump();
        // total_count is the size of the whole history, not of the page: it stays 25 on page 2,
        // which holds 5 rows.
        EXPECT_EQ(first["total_count"], 25);
        ASSERT_EQ(first["list"].size(), 20u);
        Json second = ofDriver ? driverList("history", 2) : passengerList("history", 2);
        EXPECT_EQ(second["total_count"], 25);
        // The order is compared too. Ids rise here while the planned starts fall, so 8925 is the
        // oldest order and comes last.
        EXPECT_EQ(ids(second), (std::vector<std::int64_t>{8921, 8922, 8923, 8924, 8925}));
        // Newest planned start first: the cancelled one is the latest.
        const Json& cancelled = first["list"][0];
        EXPECT_EQ(cancelled["id"], 8901);
        EXPECT_EQ(cancelled["status"], "cancelled");
        EXPECT_EQ(cancelled["cancel_reason"], "行程有变");
        // The other side with its record and car.
        const Json& other = first["list"][1][ofDriver ? "passenger_user_info" : "driver_user_info"];
        ASSERT_TRUE(other.is_object()) << first["list"][1].dump();
        EXPECT_EQ(other["name"], ofDriver ? "乘客小王" : "车主老李");
        ASSERT_TRUE(other.contains("driverinfo"));
        // Both sides must carry a driverinfo, but only the driver's has a known car to compare.
        if (!ofDriver) {
            EXPECT_EQ(other["driverinfo"]["carplate"], "京A12345");
            EXPECT_EQ(other["driverinfo"]["carcolor"], "1");
        }
        // Both accounts' numbers have "0000" in the middle, so a number sent unmasked would be
        // found.
        EXPECT_EQ(other["phone"].get<std::string>().find("0000"), std::string::npos) << "a list masks numbers";
    }
    // Finished rides come newest first even unasked (the passenger's list sends no order).
    Json unordered = passenger.post("/BookingPassenger/getBookingRideList",
                                    {{"user_cid", passengerCid}, {"filter_by", "history"}, {"page", "1"}, {"page_size", "20"}});
    ASSERT_FALSE(unordered["list"].empty());
    EXPECT_EQ(unordered["list"][0]["id"], 8901);
    // Review keys: 8902 rated by the passenger (5), 8903 by the driver (4), 8925 boarded ten
    // days ago (closed), 8924 a day before (open).
    auto byId = [&](std::int64_t id) {
        // Searches both pages with fresh requests, since 8902 and 8903 are on the first and 8924
        // and 8925 on the second. An id that is on neither gives a null value, which the
        // is_object() assertion below reports.
        for (int page = 1; page <= 2; ++page) {
            const Json reply = passengerList("history", page);
            for (const auto& item : reply["list"]) {
                if (item["id"] == id) return item;
            }
        }
        return Json();
    };
    // A side that was not rated has flag 0 and score 0. Row 8902 reads: the driver was rated with
    // 5, the passenger was not, and rating is still open. Closing depends on the boarding time and
    // not on the ratings, as 8924 and 8925 show with no rating on either.
    struct Row {
        std::int64_t id;
        int driverReviewed, driverScore, passengerReviewed, passengerScore, closed;
    } rows[] = {{8902, 1, 5, 0, 0, 0}, {8903, 0, 0, 1, 4, 0}, {8924, 0, 0, 0, 0, 0}, {8925, 0, 0, 0, 0, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const Json item = byId(row.id);
        ASSERT_TRUE(item.is_object()) << "no row " << row.id;
        EXPECT_EQ(item["driver_be_reviewed"], row.driverReviewed);
        EXPECT_EQ(item["as_driver_review_score"], row.driverScore);
        EXPECT_EQ(item["passenger_be_reviewed"], row.passengerReviewed);
        EXPECT_EQ(item["as_passenger_review_score"], row.passengerScore);
        EXPECT_EQ(item["reviewClosed"], row.closed);
        EXPECT_EQ(item["multi_ride_count"], 0);
    }
    // The open lists hold none of them.
    for (const Json& reply : {passengerList("todo", 1), driverList("in_pregress", 1)}) {
        for (const auto& item : reply["list"]) EXPECT_TRUE(item["status"] != "onride" && item["status"] != "cancelled") << item.dump();
    }
}

TEST_F(TripListsTest, RatingClosesSevenDaysAfterBoarding) {
    const std::int64_t p = server().world().userByPhone("13800000001")->id, d = server().world().userByPhone("13800000002")->id;
    // One reading of the clock serves both rides, which puts them two minutes apart around the
    // limit of 7 * 86400 = 604800 seconds. The minute of margin absorbs the cut to whole seconds
    // and the time until the list is asked for.
    const double now = server().clock().now();
    // A minute inside the window and a minute past it.
    server().world().putRide(8990, p, d, {{"id", 8990}, {"status", "onride"}, {"plan_start_time", "20300101000000"},
                                          {"onride_time", simserver::Clock::compactTime(now - 7 * 86400 + 60)}});
    server().world().putRide(8991, p, d, {{"id", 8991}, {"status", "onride"}, {"plan_start_time", "20300101000000"},
                                          {"onride_time", simserver::Clock::compactTime(now - 7 * 86400 - 60)}});
    // A planned start in 2030 sorts both rides ahead of older ones, so page 1 holds them although
    // the history has grown to 27 rows.
    Json list = passengerList("history", 1)["list"];
    std::map<std::int64_t, int> closed;
    for (const auto& item : list) closed[item["id"].get<std::int64_t>()] = item["reviewClosed"].get<int>();
    EXPECT_EQ(closed[8990], 0);
    EXPECT_EQ(closed[8991], 1);
}

TEST_F(TripListsTest, EachPathTakesItsOwnFilters) {
    EXPECT_EQ(passengerList("in_pregress", 1)["code"], 215);
    EXPECT_EQ(passengerList("bogus", 1)["code"], 215);
    EXPECT_EQ(driverList("todo", 1)["code"], 215);
    EXPECT_EQ(driverList("", 1)["code"], 215);
    EXPECT_EQ(passengerList("todo", 1)["code"], 0);
    EXPECT_EQ(driverList("in_pregress", 1)["code"], 0);
}

TEST_F(TripListsTest, HidingTakesAFinishedOrderOffTheDriversListsOnly) {
    OperatorClient other = logIn("13800000005", "abc123");
    const std::string otherCid = server().world().userByPhone("13800000005")->cid;
    // The client is held by pointer, so the cases use the sessions already logged in.
    struct Case {
        const char* what;
        OperatorClient* who;
        std::string cid;
        std::int64_t ride;
        int code;
    } refusals[] = {
        {"a ride in progress", &driver, driverCid, 8812, 215},
        {"another driver's ride", &other, otherCid, 8902, 216},
        {"the passenger", &passenger, passengerCid, 8902, 216},
        {"no such ride", &driver, driverCid, 123456, 215},
    };
    // 216 means that the caller is not the order's driver, which includes its own passenger. 215
    // means that the order cannot be hidden, because it is still in progress or does not exist.
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hide(*c.who, c.cid, c.ride)["code"], c.code);
    }
    // The refusals must have hidden nothing before the accepted requests are counted.
    EXPECT_EQ(allHistory(true).size(), 25u);

    // 8901 is the cancelled order, so the pair covers hiding a cancelled one too. The history goes
    // from 25 to 23.
    for (std::int64_t ride : {8902, 8901}) EXPECT_EQ(hide(driver, driverCid, ride)["code"], 0);
    const auto driverIds = allHistory(true);
    EXPECT_EQ(driverIds.size(), 23u);
    EXPECT_EQ(std::count(driverIds.begin(), driverIds.end(), 8902), 0);
    EXPECT_EQ(std::count(driverIds.begin(), driverIds.end(), 8901), 0);
    // The count drops along with the rows, so hidden orders are left out before the total is
    // taken.
    EXPECT_EQ(driverList("history", 1)["total_count"], 23);
    EXPECT_EQ(allHistory(false).size(), 25u);
    // The mark is the server's own: no row carries it.
    const Json rows = passengerList("history", 1);
    for (const auto& item : rows["list"]) EXPECT_FALSE(item.contains("hidden_by_driver"));
    // The ride itself stays in the world with its mark, which is how the passenger's list can
    // still hold all 25. The default of 0 makes a missing mark fail here.
    EXPECT_EQ(server().world().ride(8902)->value("hidden_by_driver", 0), 1);
}

}  // namespace
}  // namespace simtest
