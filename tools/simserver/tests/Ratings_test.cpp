// Reviews of rides: who may rate which side and when, the values taken, forbidden words, the
// lists with their statistics and appeals, answers within the window, one review by id, the
// control calls; the blacklist's add, remove and pages.

#include <gtest/gtest.h>

#include <string>

#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/ratings/RatingsModule.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

// Checks ratings, answers, appeals and the blacklist by sending the apps' requests as three
// logged-in users: a passenger, the driver who gave the rides, and a stranger to them. Results are
// read back through the same client calls, through the control interface or straight from the
// server's world, so a refusal can be shown to have stored nothing. The tests lean on the
// scenario's rides: 8821 is ready to be rated, 8823 already has a review from each side, and 8812
// is not boarded yet. Time limits are crossed by advancing the simulated clock.
class RatingsTest : public SimFixture {
protected:
    void SetUp() override {
        // The base set-up goes first, since the logins below need its server.
        SimFixture::SetUp();
        passenger = logIn("13800000001", "abc123");
        driver = logIn("13800000002", "abc123");
        stranger = logIn("13800000003", "abc123");
        driver.deviceToken = "driver-device";
        // Registers the driver's device so that the push sent after a rating can be polled under
        // this token.
        EXPECT_EQ(driver.post("/System/updateDeviceInfo", {{"device_type", "1"},
                                                           {"trigger_source", "app_launch"},
                                                           {"ios_push_devicetoken", "driver-device"},
                                                           {"jpush_push_devicetoken", "reg-driver-device"}})["code"],
                  0);
    }
    // The phone has to belong to a user of the scenario, since the result is used without a check.
    std::string cid(const std::string& phone) { return server().world().userByPhone(phone)->cid; }
    // Builds the smallest set of fields a rating needs; flags and tags are added by the tests that
    // want them. The cid comes from the phone, not from the client that sends it, so a test can
    // send one user's cid in another's session. The score is text so that "x" can be sent too.
    Params rating(const std::string& phone, int ride, const std::string& score, const std::string& content) {
        return {{"user_cid", cid(phone)}, {"ride_id", std::to_string(ride)}, {"score", score}, {"content", content}, {"check", "1"}};
    }
    // Reads through the control interface, so it shows the reviews of both sides whoever is logged
    // in.
    Json stored(int ride) { return getJson(apiPort(), "/__sim/reviews?ride_id=" + std::to_string(ride))["reviews"]; }
    // The reviewed driver is fixed. viewer has to be the phone of the user logged in as "as",
    // because a cid from another session is refused.
    Json driverReviews(OperatorClient& as, const std::string& viewer, const std::string& page = "1", const std::string& size = "20") {
        return as.post("/BookingPassenger/getDriverAllReviewList",
                       {{"user_cid", cid(viewer)}, {"driver_cid", cid("13800000002")}, {"page", page}, {"page_size", size}});
    }

    // These are placeholders until SetUp assigns the logged-in clients.
    OperatorClient passenger{0, {}};
    OperatorClient driver{0, {}};
    OperatorClient stranger{0, {}};
};

TEST_F(RatingsTest, RatingIsRefusedForTheWrongPartyRideOrValue) {
    const std::string p = "13800000001";
    // Works on its own copy: replaces the value if the key is there and appends it otherwise, so
    // the key is not sent twice. rating() sets no "ontime", so the flag case below takes the
    // appending path.
    auto with = [](Params params, const std::string& key, const std::string& value) {
        for (auto& [k, v] : params) {
            if (k == key) {
                v = value;
                return params;
            }
        }
        params.emplace_back(key, value);
        return params;
    };
    // Seven characters are the shortest text taken. The case with the last one left off has 6 and
    // is refused.
    const std::string seven = "一路顺风谢谢你";
    // 216 answers a caller who is not the right party or sends another's cid; 215 answers a ride
    // or a value that cannot be taken. For the upper limit, 799 letters and one emoji make 801,
    // since the emoji counts as two UTF-16 units.
    struct Case {
        const char* what;
        OperatorClient* client;
        std::string path;
        Params params;
        int code;
    } cases[] = {
        {"another passenger's ride", &stranger, "/BookingPassenger/addNewReview", rating("13800000003", 8821, "5", seven), 216},
        {"the driver on the passenger's path", &driver, "/BookingPassenger/addNewReview", rating("13800000002", 8821, "5", seven), 216},
        {"another user's cid", &passenger, "/BookingPassenger/addNewReview", rating("13800000003", 8821, "5", seven), 216},
        {"a ride not yet boarded", &passenger, "/BookingPassenger/addNewReview", rating(p, 8812, "5", seven), 215},
        {"no such ride", &passenger, "/BookingPassenger/addNewReview", rating(p, 99999, "5", seven), 215},
        {"already rated by that side", &passenger, "/BookingPassenger/addNewReview", rating(p, 8823, "5", seven), 215},
        {"score 0", &passenger, "/BookingPassenger/addNewReview", rating(p, 8821, "0", seven), 215},
        {"score 6", &passenger, "/BookingPassenger/addNewReview", rating(p, 8821, "6", seven), 215},
        {"score not a number", &passenger, "/BookingPassenger/addNewReview", rating(p, 8821, "x", seven), 215},
        {"6 units", &passenger, "/BookingPassenger/addNewReview", rating(p, 8821, "5", "一路顺风谢谢"), 215},
        {"801 units", &passenger, "/BookingPassenger/addNewReview", rating(p, 8821, "5", std::string(799, 'a') + "\xF0\x9F\x98\x80"), 215},
        {"a flag of 2", &passenger, "/BookingPassenger/addNewReview", with(rating(p, 8821, "3", seven), "ontime", "2"), 215},
        {"a closed ride", &passenger, "/BookingPassenger/addNewReview", rating(p, 8822, "5", seven), 215},
    };
    // Sets up a closed ride between the same two users, so the refusal cannot come from the wrong
    // party. The table above only names its number, so adding it before the loop is early enough.
    server().world().putRide(8822, server().world().userByPhone(p)->id, server().world().userByPhone("13800000002")->id,
                             {{"id", 8822}, {"status", "offride"}, {"reviewClosed", 1}});
    for (Case& c : cases) {
        EXPECT_EQ(c.client->post(c.path, c.params)["code"], c.code) << c.what;
    }
    // None of the refused ratings left a review behind, and on the next line ride 8823 still has
    // just its two.
    EXPECT_TRUE(stored(8821).empty());
    EXPECT_EQ(stored(8823).size(), 2u);
}

TEST_F(RatingsTest, ForbiddenWordsComeBackWithTheirReplacementsAndNothingIsStored) {
    // The text has 11 characters, well above the minimum of 7, so its length cannot be the cause
    // of the refusal.
    Json reply = passenger.post("/BookingPassenger/addNewReview", rating("13800000001", 8821, "2", "司机是个垃圾，快滚蛋吧"));
    ASSERT_EQ(reply["code"], 215);
    // 215 is also the code for other bad values; the review_info object is what tells the app that
    // words were found.
    ASSERT_TRUE(reply["review_info"].is_object());
    EXPECT_FALSE(reply["review_info"]["title"].get<std::string>().empty());
    const Json& words = reply["review_info"]["keyword_list"];
    // The text contains two listed words, and the one that stands first in it comes first in the
    // list.
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0]["keyword"], "垃圾");
    EXPECT_EQ(words[0]["replace_word"], "**");
    EXPECT_TRUE(words[0]["id"].is_number_integer());
    // The app is expected to send a corrected text, so the ride must still be open for rating.
    EXPECT_TRUE(stored(8821).empty());
}

TEST_F(RatingsTest, ARatingIsStoredOncePushedToTheRatedUserAndItsTagsCounted) {
    // Seven units with a surrogate pair counted twice.
    const std::string seven = "很好\xF0\x9F\x98\x80\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89";  // 很好😀一二三
    Params params = rating("13800000001", 8821, "3", seven);
    // The tags repeat one entry on purpose; the checks below expect it to be stored once and
    // counted once.
    params.insert(params.end(), {{"one2one", "1"}, {"ontime", "0"}, {"clean", "1"}, {"tags", "准时;干净;准时"}});
    Json reply = passenger.post("/BookingPassenger/addNewReview", params);
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    EXPECT_EQ(reply["shared_lucky_money"], "");
    // A taken rating carries no message: it would cover the rating screen's apology.
    EXPECT_FALSE(reply.contains("message")) << reply.dump();
    Json review = stored(8821);
    ASSERT_EQ(review.size(), 1u);
    EXPECT_EQ(review[0]["direction"], "p2d");
    EXPECT_EQ(review[0]["score"], 3);
    // A flag sent as 0 is kept as 0 and not treated as missing.
    EXPECT_EQ(review[0]["ontime"], 0);
    EXPECT_EQ(review[0]["one2one"], 1);
    EXPECT_EQ(review[0]["tags"], "准时;干净");
    // Read from the table itself, under the driver's id: tags count for the user who was rated,
    // not for the one who rated.
    auto tag = server().world().database().first("SELECT count FROM user_tags WHERE user_id = ? AND tag = ?",
                                                 {server().world().userByPhone("13800000002")->id, std::string("准时")});
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->integer("count"), 1);
    // The driver is told with a rating push as a driver.
    Json pushes = getJson(apiPort(), "/push/poll?device_token=driver-device&after=0&wait=0")["messages"];
    ASSERT_FALSE(pushes.empty());
    // The newest push stands last, so this holds even if others were queued for the device before
    // it.
    EXPECT_EQ(pushes.back()["payload"]["extras"]["pushInfoType"], 130);
    // Sending the same rating again is refused: each side rates a ride once.
    EXPECT_EQ(passenger.post("/BookingPassenger/addNewReview", params)["code"], 215);

    // The driver's side of the same ride, without flags; 800 units are taken.
    Json byDriver = driver.post("/BookingDriver/addReview", rating("13800000002", 8821, "5", std::string(798, 'a') + "\xF0\x9F\x98\x80"));
    EXPECT_EQ(byDriver["code"], 0) << byDriver.dump();
    EXPECT_EQ(stored(8821).size(), 2u);
}

TEST_F(RatingsTest, ReceivedReviewsArePagedNewestFirstWithComputedStatistics) {
    // Adds a second review next to the scenario's one for ride 8823, so that order and averages
    // have something to show.
    ASSERT_EQ(passenger.post("/BookingPassenger/addNewReview", rating("13800000001", 8821, "5", "非常好的一次行程"))["code"], 0);
    Json page = driverReviews(driver, "13800000002");
    ASSERT_EQ(page["code"], 0);
    ASSERT_EQ(page["list"].size(), 2u);
    EXPECT_EQ(page["total_count"], 2);
    // The review just written comes first, ahead of the older one from the scenario.
    EXPECT_EQ(page["list"][0]["ride_id"], 8821);
    EXPECT_EQ(page["list"][1]["ride_id"], 8823);
    const Json& item = page["list"][1];
    EXPECT_EQ(item["passenger_info"]["cid"], cid("13800000001"));
    EXPECT_EQ(item["driver_info"]["cid"], cid("13800000002"));
    // The field holds the nickname of the passenger, who is the author of this review.
    EXPECT_EQ(item["reviewee_user_nickname"], "乘客小王");
    EXPECT_EQ(item["review_closed"], false);
    // The key is left out while there is no answer; it is not sent as an empty object.
    EXPECT_FALSE(item.contains("review_back"));
    EXPECT_EQ(item["create_time"].get<std::string>().size(), 14u);
    const Json& stat = page["userStat"];
    EXPECT_EQ(stat["as_driver_reviews_num"], 2);
    // The new score is 5, so an average of 4.5 over two reviews means that the older one gave 4:
    // (4 + 5) / 2.
    EXPECT_DOUBLE_EQ(stat["as_driver_average_score"].get<double>(), 4.5);
    // One of the two reviews counts as clean and, on the next line, both count as on time, though
    // the new rating was sent without flags.
    EXPECT_DOUBLE_EQ(stat["as_driver_clean"].get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(stat["as_driver_ontime"].get<double>(), 1.0);

    // A short page with the larger total; bad paging.
    Json second = driverReviews(driver, "13800000002", "2", "1");
    ASSERT_EQ(second["list"].size(), 1u);
    EXPECT_EQ(second["list"][0]["ride_id"], 8823);
    EXPECT_EQ(second["total_count"], 2);
    // Pages start at 1 and a page holds 1 to 50 entries. Both limits of the size are passed by one
    // here, and 50 itself is taken below.
    for (const auto& [pageText, size] : {std::pair{"0", "20"}, {"1", "0"}, {"1", "51"}, {"x", "20"}}) {
        EXPECT_EQ(driverReviews(driver, "13800000002", pageText, size)["code"], 215) << pageText << " " << size;
    }
    EXPECT_EQ(driverReviews(driver, "13800000002", "1", "50")["code"], 0);
    // Another user may read them (a profile page); a passenger without reviews keeps stored figures.
    EXPECT_EQ(driverReviews(stranger, "13800000003")["list"].size(), 2u);
    Json none = stranger.post("/BookingDriver/getPassengerAllReviewList",
                              {{"user_cid", cid("13800000003")}, {"passenger_cid", cid("13800000003")}, {"page", "1"}, {"page_size", "20"}});
    EXPECT_EQ(none["total_count"], 0);
    EXPECT_EQ(none["userStat"]["as_passenger_reviews_num"], 0);
}

TEST_F(RatingsTest, AnAnswerIsTheReviewedUsersOnceWithinThreeDays) {
    Json item = driverReviews(driver, "13800000002")["list"][0];
    // Clients send ids as text, while the server gives them as numbers.
    const std::string id = std::to_string(item["id"].get<std::int64_t>());
    auto answer = [&](OperatorClient& as, const std::string& phone, const std::string& text) {
        return as.post("/User/reviewBack", {{"user_cid", cid(phone)}, {"ride_id", "8823"}, {"review_id", id}, {"content", text}})["code"];
    };
    // The passenger wrote this review, and an author may not answer it: 216, the same code as for
    // a stranger.
    EXPECT_EQ(answer(passenger, "13800000001", "谢谢"), 216);
    EXPECT_EQ(answer(driver, "13800000002", ""), 215);
    EXPECT_EQ(answer(driver, "13800000002", std::string(801, 'a')), 215);
    EXPECT_EQ(driver.post("/User/reviewBack", {{"user_cid", cid("13800000002")}, {"ride_id", "8823"}, {"review_id", "424242"}, {"content", "x"}})["code"], 215);
    // The review was written an hour ago: just before the window ends it is open.
    postJson(apiPort(), "/__sim/clock", {{"advance", 3 * 86400 - 3600 - 5}});
    EXPECT_EQ(driverReviews(driver, "13800000002")["list"][0]["review_closed"], false);
    // 800 letters are the longest answer taken, just before the window ends.
    EXPECT_EQ(answer(driver, "13800000002", std::string(800, 'a')), 0);
    // The window is still open here, so the refusal comes from the answer already given.
    EXPECT_EQ(answer(driver, "13800000002", "再答一次"), 215);
    Json answered = driverReviews(driver, "13800000002")["list"][0];
    EXPECT_EQ(answered["review_back"]["content"], std::string(800, 'a'));
    // The author hears of it; the other review of the ride closes once its window passed.
    Json d2p = passenger.post("/BookingDriver/getPassengerAllReviewList",
                              {{"user_cid", cid("13800000001")}, {"passenger_cid", cid("13800000001")}, {"page", "1"}, {"page_size", "20"}})["list"][0];
    // Another hour brings the review's age to about 262795 s, past the 259200 s of the window.
    postJson(apiPort(), "/__sim/clock", {{"advance", 3600}});
    Json closed = passenger.post("/BookingDriver/getPassengerAllReviewList",
                                 {{"user_cid", cid("13800000001")}, {"passenger_cid", cid("13800000001")}, {"page", "1"}, {"page_size", "20"}})["list"][0];
    EXPECT_EQ(d2p["review_closed"], false);
    EXPECT_EQ(closed["review_closed"], true);
    // The passenger is the reviewed user here and has not answered yet, so the closed window is
    // what refuses this.
    EXPECT_EQ(passenger.post("/User/reviewBack", {{"user_cid", cid("13800000001")}, {"ride_id", "8823"},
                                                  {"review_id", std::to_string(closed["id"].get<std::int64_t>())}, {"content", "谢谢"}})["code"],
              215);
}

TEST_F(RatingsTest, OneReviewByIdIsForItsTwoUsersUnderItsDirectionsKey) {
    Json reviews = stored(8823);
    ASSERT_EQ(reviews.size(), 2u);
    // Ride 8823 has one review in each direction, so both keys of the reply are tried, each as
    // author and as reviewed user.
    for (const Json& r : reviews) {
        const std::string id = std::to_string(r["id"].get<std::int64_t>());
        const std::string key = r["direction"] == "d2p" ? "d2pReview" : "p2dReview";
        const std::string other = r["direction"] == "d2p" ? "p2dReview" : "d2pReview";
        for (auto [client, phone] : {std::pair{&passenger, "13800000001"}, {&driver, "13800000002"}}) {
            Json reply = client->post("/User/getReview", {{"user_cid", cid(phone)}, {"review_id", id}, {"type", "1"}});
            ASSERT_EQ(reply["code"], 0);
            EXPECT_EQ(reply[key]["id"], r["id"]);
            // The app can tell the direction from the key that is present, so the other one must
            // be left out and not sent empty.
            EXPECT_FALSE(reply.contains(other));
        }
        // Reading one review by id is stricter than the profile lists, which a stranger may open.
        EXPECT_EQ(stranger.post("/User/getReview", {{"user_cid", cid("13800000003")}, {"review_id", id}, {"type", "1"}})["code"], 216);
    }
    EXPECT_EQ(passenger.post("/User/getReview", {{"user_cid", cid("13800000001")}, {"review_id", "x"}, {"type", "1"}})["code"], 215);
}

TEST_F(RatingsTest, AnAppealIsTheReviewedUsersOnceAndShownOnlyToThem) {
    // The only review the driver has received at this point is the one for ride 8823.
    const std::string id = std::to_string(driverReviews(driver, "13800000002")["list"][0]["id"].get<std::int64_t>());
    auto appeal = [&](OperatorClient& as, const std::string& phone, const std::string& reason) {
        return as.post("/User/reviewComplaint", {{"user_cid", cid(phone)}, {"review_id", id}, {"ride_id", "8823"}, {"reason", reason}});
    };
    // The author cannot appeal against the review they wrote.
    EXPECT_EQ(appeal(passenger, "13800000001", "不符合")["code"], 216);
    EXPECT_EQ(appeal(driver, "13800000002", "")["code"], 215);
    EXPECT_EQ(appeal(driver, "13800000002", std::string(201, 'a'))["code"], 215);
    // 200 letters are the longest reason taken; 201 was refused just above. The refused tries did
    // not use up the one appeal.
    Json ok = appeal(driver, "13800000002", std::string(200, 'a'));
    ASSERT_EQ(ok["code"], 0);
    // A new appeal starts with status 1. The key is spelled this way in the protocol, so the test
    // has to use the same spelling.
    EXPECT_EQ(ok["compaint_info"]["status"], 1);
    EXPECT_EQ(appeal(driver, "13800000002", "再申诉")["code"], 215);
    EXPECT_EQ(driverReviews(driver, "13800000002")["list"][0]["compaint_info"]["reason"], std::string(200, 'a'));
    // A stranger still sees the review, but without the appeal.
    EXPECT_FALSE(driverReviews(stranger, "13800000003")["list"][0].contains("compaint_info"));
    // The service decides.
    EXPECT_EQ(postJson(apiPort(), "/__sim/review", {{"id", std::stoll(id)}, {"complaint", 4}})["code"], 215);
    EXPECT_EQ(postJson(apiPort(), "/__sim/review", {{"id", std::stoll(id)}, {"complaint", 3}})["code"], 0);
    // The decision shows in the same object the driver saw when filing the appeal.
    EXPECT_EQ(driverReviews(driver, "13800000002")["list"][0]["compaint_info"]["status"], 3);
}

TEST_F(RatingsTest, WrittenReviewsListTheUsersOwnByDirection) {
    Json toDrivers = passenger.post("/User/getToDriverReviewList", {{"user_cid", cid("13800000001")}, {"page", "1"}, {"page_size", "20"}});
    ASSERT_EQ(toDrivers["code"], 0);
    ASSERT_EQ(toDrivers["reviews"].size(), 1u);
    EXPECT_EQ(toDrivers["reviews"][0]["ride_id"], 8823);
    EXPECT_EQ(toDrivers["reviews"][0]["driver_info"]["name"], "车主老李");
    // The passenger wrote to drivers only, so the list for the other direction is empty but still
    // a list.
    EXPECT_EQ(passenger.post("/User/getToPassengerReviewList", {{"user_cid", cid("13800000001")}, {"page", "1"}, {"page_size", "20"}})["reviews"].size(), 0u);
    // The driver's review of the same ride appears in this direction.
    EXPECT_EQ(driver.post("/User/getToPassengerReviewList", {{"user_cid", cid("13800000002")}, {"page", "1"}, {"page_size", "20"}})["reviews"].size(), 1u);
}

TEST_F(RatingsTest, TheBlacklistIsPagedNewestFirstAndChangedByCid) {
    const std::string self = cid("13800000001");
    // Adds the user's own cid to each request, so the calls below give just the paging.
    auto list = [&](Params extra) {
        Params params{{"user_cid", self}};
        params.insert(params.end(), extra.begin(), extra.end());
        return passenger.post("/User/getBlackList", params);
    };
    // The scenario's two blocks; every entry without "page".
    Json all = list({});
    ASSERT_EQ(all["blackList"].size(), 2u);
    EXPECT_EQ(all["hasmore"], false);
    const Json& entry = all["blackList"][0];
    for (const char* key : {"user_cid", "nick_name", "image_url", "gender", "black_time"}) EXPECT_TRUE(entry.contains(key)) << key;
    EXPECT_EQ(entry["black_time"].get<std::string>().size(), 14u);

    auto change = [&](const char* path, const std::string& other) {
        return passenger.post(path, {{"user_cid", self}, {"black_user_cids", other}})["code"];
    };
    // Users cannot block themselves, and a cid that nobody has is refused both when adding and
    // when removing.
    EXPECT_EQ(change("/User/add2BlackList", self), 215);
    EXPECT_EQ(change("/User/add2BlackList", "no-such-cid"), 215);
    EXPECT_EQ(change("/User/removeFromBlackList", "no-such-cid"), 215);
    // Moves the clock on by a minute so that the new block is later than the scenario's two and
    // has to come first.
    postJson(apiPort(), "/__sim/clock", {{"advance", 60}});
    ASSERT_EQ(change("/User/add2BlackList", cid("13800000003")), 0);
    // Three entries at two per page: page 1 is full and has more, page 2 holds the last one and
    // has not.
    Json first = list({{"page", "1"}, {"page_size", "2"}});
    ASSERT_EQ(first["blackList"].size(), 2u);
    EXPECT_EQ(first["blackList"][0]["user_cid"], cid("13800000003"));
    EXPECT_EQ(first["hasmore"], true);
    Json second = list({{"page", "2"}, {"page_size", "2"}});
    EXPECT_EQ(second["blackList"].size(), 1u);
    EXPECT_EQ(second["hasmore"], false);
    // A page past the end is empty, not an error, unlike page 0 on the next line.
    EXPECT_EQ(list({{"page", "3"}, {"page_size", "2"}})["blackList"].size(), 0u);
    EXPECT_EQ(list({{"page", "0"}})["code"], 215);
    EXPECT_EQ(list({{"page", "1"}, {"page_size", "51"}})["code"], 215);

    // Removes the block added above and the scenario's two, which empties the list.
    for (const char* phone : {"13800000003", "13800000007", "13800000008"}) EXPECT_EQ(change("/User/removeFromBlackList", cid(phone)), 0);
    EXPECT_EQ(list({{"page", "1"}})["blackList"].size(), 0u);
    // The cid belongs to another user than the session does, so the call is refused before it can
    // change that user's list.
    EXPECT_EQ(passenger.post("/User/removeFromBlackList", {{"user_cid", cid("13800000003")}, {"black_user_cids", self}})["code"], 216);
}

}  // namespace
}  // namespace simtest
