// Every scenario's world agrees with itself: each user's ride counts and scores, on every road
// the app reads them (the own profile, another's page, the order page, the friends list, the
// review list), are what the scenario's boarded rides and reviews add up to, counted here from
// the files themselves; and every paid or boarded ride answers its bills.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

std::string scenarioFolder() { return std::filesystem::path(defaultScenarioPath()).parent_path().string(); }

// Parsing does not throw: a missing or broken file gives a discarded value. Expected then calls
// value() on it, which throws for anything but an object, so a bad file still fails the test.
Json readScenario(const std::string& name) {
    std::ifstream in(scenarioFolder() + "/" + name);
    return Json::parse(in, nullptr, false);
}

// The worlds the scripts start from: a scenario, or one loaded over another.
const std::vector<std::vector<std::string>>& worlds() {
    // The first file of each entry is loaded by a reset and the following ones over it, so their
    // order matters. A new scenario file in the folder must be added here, or the first test fails
    // on it.
    static const std::vector<std::vector<std::string>> list = {
        {"default.json"}, {"home.json"}, {"matching.json"}, {"social.json"}, {"trip.json"}, {"trip.json", "trip_after.json"},
        {"whole_road.json"}, {"default.json", "withdrawal_accounts.json"}, {"default.json", "boot_ad.json"}};
    return list;
}

// Scores are kept as sums beside their counts, so that reviews can be added one by one and the
// average taken only at the end.
struct Figures {
    std::int64_t paid = 0;    // boarded as passenger
    std::int64_t served = 0;  // boarded as driver
    std::int64_t driverReviews = 0, passengerReviews = 0;
    std::int64_t driverScores = 0, passengerScores = 0;

    // Rounds to one decimal: scores adding up to 14 over 3 reviews give 4.666, then 46.66, rounded
    // to 47, and so 4.7. Without reviews the average is 0, which also avoids dividing by zero.
    static double average(std::int64_t sum, std::int64_t n) {
        return n == 0 ? 0 : std::round(static_cast<double>(sum) / static_cast<double>(n) * 10) / 10;
    }
};

// What the files say, counted apart from the server: the rides (a later file's ride replaces
// an earlier one of the same id) and the reviews, by the phones of the parties.
struct Expected {
    std::set<std::string> phones;
    std::map<std::int64_t, Json> rides;
    std::vector<Json> reviews;
    std::vector<std::pair<std::string, std::string>> friends;

    explicit Expected(const std::vector<std::string>& files) {
        for (const std::string& file : files) {
            const Json scenario = readScenario(file);
            // Phones gather in a set, so a user who appears in several files is counted once and
            // gets one session.
            for (const Json& u : scenario.value("users", Json::array())) phones.insert(u["phone"].get<std::string>());
            for (const Json& r : scenario.value("rides", Json::array())) rides[r["id"].get<std::int64_t>()] = r;
            // Reviews and friends pile up over the files, unlike rides, where a later file's
            // record takes the place of the earlier one.
            for (const Json& v : scenario.value("ratings", Json::object()).value("reviews", Json::array())) reviews.push_back(v);
            for (const Json& f : scenario.value("friends", Json::array())) friends.emplace_back(f[0], f[1]);
        }
    }
    // A ride without a status is taken as "new", and so as not boarded.
    static bool boarded(const Json& ride) {
        const std::string status = ride.value("status", "new");
        return status == "onride" || status == "offride";
    }
    // Walks all rides and reviews anew for one phone. The counts come from boarded rides only,
    // while reviews are taken as they stand in the files.
    Figures of(const std::string& phone) const {
        Figures f;
        for (const auto& [id, ride] : rides) {
            if (!boarded(ride)) continue;
            f.paid += ride.value("passenger", "") == phone ? 1 : 0;
            f.served += ride.value("driver", "") == phone ? 1 : 0;
        }
        for (const Json& v : reviews) {
            // A review naming a ride that none of the files hold makes at() throw, so it cannot go
            // uncounted unnoticed.
            const Json& ride = rides.at(v["ride"].get<std::int64_t>());
            // The score belongs to the one reviewed, not to the writer. With "p2d" and score 3,
            // the ride's driver gains one driver review and 3 points; any other direction credits
            // the passenger.
            const bool toDriver = v["direction"] == "p2d";
            if (ride.value(toDriver ? "driver" : "passenger", "") != phone) continue;
            (toDriver ? f.driverReviews : f.passengerReviews) += 1;
            (toDriver ? f.driverScores : f.passengerScores) += v.value("score", 5);
        }
        return f;
    }
};

// Every check runs against a running server over HTTP, while the expected figures come from
// Expected, which reads the same files without asking the server.
class ScenarioFiguresTest : public SimFixture {
protected:
    struct Person {
        std::string cid;
        OperatorClient client;
    };
    // Opens a session by phone alone, so it works for any seeded user without knowing a password.
    // The check is an EXPECT because gtest's ASSERT macros need a function returning void.
    Person session(const std::string& phone) {
        const Json opened = postJson(apiPort(), "/__sim/session", {{"phone", phone}});
        EXPECT_EQ(opened["code"], 0) << phone << " " << opened.dump();
        OperatorClient c = client();
        c.token = opened.value("token", "");
        return {opened.value("cid", ""), c};
    }
    static std::string worldName(const std::vector<std::string>& files) {
        std::string name;
        for (const std::string& f : files) name += (name.empty() ? "" : " + ") + f;
        return name;
    }
    // A fresh world of the files, loaded in order.
    void loadWorld(const std::vector<std::string>& files) {
        // A fatal failure here ends only this function, not the test that called it. Callers
        // therefore wrap it in ASSERT_NO_FATAL_FAILURE, or they would go on with a world half
        // loaded.
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string path = scenarioFolder() + "/" + files[i];
            const Json loaded = i == 0 ? postJson(apiPort(), "/__sim/reset", {{"scenario", path}})
                                       : postJson(apiPort(), "/__sim/scenario", {{"file", path}});
            ASSERT_EQ(loaded["code"], 0) << files[i] << " " << loaded.dump();
        }
    }
    // Compares all six figures, whichever page they came from. The fallbacks of -1 can never be a
    // true count or average, so a missing field fails even where the expected figure is 0.
    static void expectFigures(const Json& stat, const Figures& f, const std::string& road) {
        SCOPED_TRACE(road);
        // Has to stop here when the page gave no figures, since value() throws on anything but an
        // object.
        ASSERT_TRUE(stat.is_object()) << stat.dump();
        EXPECT_EQ(stat.value("booking_pay_num", -1), f.paid);
        EXPECT_EQ(stat.value("booking_serve_num", -1), f.served);
        EXPECT_EQ(stat.value("as_driver_reviews_num", -1), f.driverReviews);
        EXPECT_DOUBLE_EQ(stat.value("as_driver_average_score", -1.0), Figures::average(f.driverScores, f.driverReviews));
        EXPECT_EQ(stat.value("as_passenger_reviews_num", -1), f.passengerReviews);
        EXPECT_DOUBLE_EQ(stat.value("as_passenger_average_score", -1.0), Figures::average(f.passengerScores, f.passengerReviews));
    }
};

TEST_F(ScenarioFiguresTest, EveryWorldCountsItsRidesAndReviewsOnEveryRoad) {
    // Every scenario of the folder is one of the worlds.
    std::set<std::string> covered;
    // Gathers the files named in any world, whether loaded first or over another, to hold them
    // against the folder.
    for (const auto& files : worlds()) covered.insert(files.begin(), files.end());
    for (const auto& entry : std::filesystem::directory_iterator(scenarioFolder())) {
        if (entry.path().extension() != ".json") continue;
        EXPECT_TRUE(covered.count(entry.path().filename().string())) << entry.path();
    }

    for (const auto& files : worlds()) {
        SCOPED_TRACE(worldName(files));
        ASSERT_NO_FATAL_FAILURE(loadWorld(files));
        const Expected expected(files);
        // Two users are the least that lets everyone be looked at by somebody else.
        ASSERT_GE(expected.phones.size(), 2u);
        std::map<std::string, Person> people;
        // One session per user serves all the checks of this world. The references taken below
        // stay valid because a map does not move its entries.
        for (const std::string& phone : expected.phones) people.emplace(phone, session(phone));
        // The first user views everyone else's page, and the second views the first user's, so
        // nobody is shown their own page as a stranger's.
        Person& stranger = people.begin()->second;
        Person& otherStranger = std::next(people.begin())->second;

        for (auto& [phone, person] : people) {
            SCOPED_TRACE(phone);
            const Figures f = expected.of(phone);
            // The own profile, and "全部评价" of both roles.
            expectFigures(person.client.post("/User/userInfoGet", {})["userinfo"]["stat_info"], f, "own profile");
            // Each user is asked for in both roles, even without a review in one of them. Either
            // reply must carry the figures of both roles, since expectFigures() checks them all.
            expectFigures(person.client.post("/BookingPassenger/getDriverAllReviewList", {{"driver_cid", person.cid}})["userStat"], f,
                          "reviews as driver");
            expectFigures(person.client.post("/BookingDriver/getPassengerAllReviewList", {{"passenger_cid", person.cid}})["userStat"], f,
                          "reviews as passenger");
            // Another's page of the user.
            Person& viewer = &person == &stranger ? otherStranger : stranger;
            expectFigures(viewer.client.post("V3/User/getUserSimpleInfo", {{"queried_user_cid", person.cid}})["userinfo"]["stat_info"], f,
                          "another's page");
        }
        // The friends list.
        for (const auto& [a, b] : expected.friends) {
            // A friendship is seeded once as a pair but must show on both sides, so each pair is
            // walked in both directions.
            for (const auto& [me, other] : {std::pair{a, b}, std::pair{b, a}}) {
                bool listed = false;
                const Json friends = people.at(me).client.post("/User/getFriends", {})["friends"];
                for (const Json& entry : friends) {
                    // Other friends of the same user are passed over here; they have their own
                    // turn through their own pair.
                    if (entry["user_info"]["cid"] != people.at(other).cid) continue;
                    listed = true;
                    expectFigures(entry["user_info"]["stats"], expected.of(other), "friends list of " + me);
                }
                EXPECT_TRUE(listed) << other << " in the friends of " << me;
            }
        }
        // The order pages of both parties, and the bills of every paid or boarded ride.
        for (const auto& [id, ride] : expected.rides) {
            // A ride nobody has taken is skipped, as it has no second party to open the page or to
            // have figures on it.
            const std::string passenger = ride.value("passenger", ""), driver = ride.value("driver", "");
            if (driver.empty()) continue;
            SCOPED_TRACE(id);
            // Both parties ask the same path, and each must see the figures of both, not just
            // those of the other side.
            for (const std::string& side : {passenger, driver}) {
                const Json detail = people.at(side).client.post("/BookingDriver/getRideOrderDetail", {{"ride_id", std::to_string(id)}});
                ASSERT_EQ(detail["code"], 0) << detail.dump();
                expectFigures(detail["ride"]["passenger_user_info"]["stat_info"], expected.of(passenger), "order page of " + side);
                expectFigures(detail["ride"]["driver_user_info"]["stat_info"], expected.of(driver), "order page of " + side);
            }
            const std::string status = ride.value("status", "new");
            // Rides that are only replied to, or cancelled, have had their order page checked
            // above but are not asked for bills.
            if (status != "paid" && !Expected::boarded(ride)) continue;
            const double price = ride.value("price", 0.0);
            for (const auto& [side, path] : {std::pair{passenger, "/BookingPassenger/getRideBills"}, std::pair{driver, "/BookingDriver/getRideBills"}}) {
                const Json bills = people.at(side).client.post(path, {{"ride_id", std::to_string(id)}});
                ASSERT_EQ(bills["code"], 0) << path << " " << bills.dump();
                const Json& b = bills["ride_bills"];
                // The amounts come as text, so they are parsed and compared within half a cent.
                // The base price and the tip together must make up the seeded price, on the
                // passenger's bill and the driver's alike.
                EXPECT_NEAR(std::stod(b.value("base_price", "0")) + std::stod(b.value("tip_price", "0")), price, 0.005) << path;
            }
            // Paid whole through the chat app: no coupon, no balance.
            const Json paid = people.at(passenger).client.post("/BookingPassenger/getRideBills", {{"ride_id", std::to_string(id)}})["ride_bills"];
            EXPECT_NEAR(std::stod(paid.value("weixin_price", "0")), price, 0.005);
            EXPECT_EQ(paid.value("coupon_price", ""), "0.00");
            EXPECT_EQ(paid.value("balance_price", ""), "0.00");
        }
    }
}

// What the world counts cannot be seeded apart, and what a counted ride needs must be there.
TEST_F(ScenarioFiguresTest, AScenarioCannotContradictItsCounts) {
    const Json place = {{"latitude", "39.915"}, {"longitude", "116.404"}, {"short_address", "天安门"}};
    // A ride that is accepted when boarded, as the end of this test shows. The refused cases
    // change its status, drop one key or add a review, so each has a single reason to be refused.
    auto ride = [&](const char* status) {
        return Json{{"id", 9901}, {"passenger", "13800000001"}, {"driver", "13800000002"}, {"status", status}, {"price", 20},
                    {"from_poi", place}, {"to_poi", place}, {"plan_start_time", "-2h"}, {"reply_time", "-3h"},
                    {"onride_time", "-2h"}};
    };
    Json noPrice = ride("onride");
    noPrice.erase("price");
    Json noDriver = ride("paid");
    noDriver.erase("driver");
    struct Case {
        const char* what;
        // In these braces a group of key and value pairs becomes an object and anything else a
        // list, so the extra pair around a lone ride or user keeps it a list of one.
        Json scenario;
    } const refused[] = {
        {"a counted figure", {{"users", {{{"phone", "13800000001"}, {"stats", {{"booking_pay_num", 12}}}}}}}},
        {"a score", {{"users", {{{"phone", "13800000002"}, {"stats", {{"as_driver_average_score", 4.8}}}}}}}},
        {"an unknown status", {{"rides", {ride("finished")}}}},
        {"a boarded ride without a price", {{"rides", {noPrice}}}},
        {"a paid ride without a driver", {{"rides", {noDriver}}}},
        {"a review of a ride not boarded", {{"rides", {ride("paid")}}, {"ratings", {{"reviews", {{{"ride", 9901}, {"direction", "p2d"}, {"score", 3}}}}}}}},
    };
    // All cases go to the same world without a reset between them. They must leave nothing behind,
    // or the count of 4 further down would not come out.
    for (const Case& c : refused) {
        const Json reply = postJson(apiPort(), "/__sim/scenario", c.scenario);
        EXPECT_NE(reply["code"], 0) << c.what;
    }
    // What stays the world's own: money figures may be given.
    EXPECT_EQ(postJson(apiPort(), "/__sim/scenario", {{"users", {{{"phone", "13800000001"}, {"stats", {{"as_passenger_sum_payout", 80}}}}}}})["code"], 0);
    // A seeded boarded ride is paid, priced at its distance and counted.
    ASSERT_EQ(postJson(apiPort(), "/__sim/scenario", {{"rides", {ride("onride")}}})["code"], 0);
    OperatorClient passenger = logIn("13800000001", "abc123");
    const Json stat = passenger.post("/User/userInfoGet", {})["userinfo"]["stat_info"];
    EXPECT_EQ(stat["booking_pay_num"], 4) << "8821-8823 and 9901";
    // The payout seeded above stays at 80 although a ride of 20 was added after it, while the ride
    // count beside it did move.
    EXPECT_EQ(stat["as_passenger_sum_payout"], 80);
    const Json bills = passenger.post("/BookingPassenger/getRideBills", {{"ride_id", "9901"}});
    EXPECT_EQ(bills["code"], 0) << bills.dump();
    // The price was seeded as the number 20 and comes back as text with two decimals.
    EXPECT_EQ(bills["ride_bills"]["weixin_price"], "20.00");
}

// A seeded ride in a status the clock moves on carries the times its clocks run from; a world
// lacking one is refused whole, and every world's waiting and taken orders count down.
TEST_F(ScenarioFiguresTest, ASeededRideCarriesTheTimesOfItsStatus) {
    const Json place = {{"latitude", "39.915"}, {"longitude", "116.404"}, {"short_address", "天安门"}};
    // Holds every time that any of the cases needs, so leaving one out is the only thing wrong
    // with the ride under test.
    const Json whole = {{"id", 9902}, {"passenger", "13800000001"}, {"driver", "13800000002"}, {"price", 20}, {"from_poi", place},
                        {"to_poi", place}, {"create_time", "-20m"}, {"reply_time", "-5m"}, {"plan_start_time", "+2h"},
                        {"onride_time", "-1m"}};
    struct Case {
        const char* status;
        const char* time;  // the time the status runs from, left out
    } const cases[] = {
        {"new", "create_time"}, {"new", "plan_start_time"}, {"replied", "reply_time"}, {"paid", "plan_start_time"},
        {"onride", "onride_time"}, {"offride", "onride_time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " without " + c.time);
        Json ride = whole;
        ride["status"] = c.status;
        // A new ride has no driver yet, so the driver goes before the copy is made and both
        // versions stay alike but for the time.
        if (std::string(c.status) == "new") ride.erase("driver");
        // The full ride is kept beside the copy: the copy must be refused, and then the full one
        // accepted, which shows that the missing time was the reason.
        Json lacking = ride;
        lacking.erase(c.time);
        const Json refused = postJson(apiPort(), "/__sim/scenario", {{"rides", {lacking}}});
        EXPECT_NE(refused["code"], 0);
        EXPECT_NE(refused.dump().find(c.time), std::string::npos) << "the refusal names what is missing: " << refused.dump();
        // Asks for ride 9902 in this very status. It has to be asked before the full ride is
        // loaded below under the same id.
        const Json none = postJson(apiPort(), "/__sim/ride", {{"ride", 9902}, {"match", {{"status", c.status}}}});
        EXPECT_TRUE(none.value("ride", Json()).is_null()) << "nothing of a refused scenario is loaded: " << none.dump();
        EXPECT_EQ(postJson(apiPort(), "/__sim/scenario", {{"rides", {ride}}})["code"], 0) << "with every time it needs";
        // Clears the ride that was just accepted, which would otherwise be found by the next
        // case's check that nothing was loaded.
        ASSERT_EQ(postJson(apiPort(), "/__sim/reset", {{"scenario", defaultScenarioPath()}})["code"], 0);
    }
    // A cancelled ride has no clock left to run.
    Json cancelled = whole;
    cancelled["status"] = "cancelled";
    // The planned start stays in place; only the other three times are shown to be dispensable for
    // a cancelled ride.
    for (const char* key : {"create_time", "reply_time", "onride_time"}) cancelled.erase(key);
    EXPECT_EQ(postJson(apiPort(), "/__sim/scenario", {{"rides", {cancelled}}})["code"], 0);

    for (const auto& files : worlds()) {
        SCOPED_TRACE(worldName(files));
        ASSERT_NO_FATAL_FAILURE(loadWorld(files));
        // Naming the member directly keeps the temporary Expected alive for the whole loop.
        // Fetching the rides through a function that returns a reference would not, under the
        // older range-for rules.
        for (const auto& [id, seeded] : Expected(files).rides) {
            const std::string status = seeded.value("status", "new");
            if (status != "new" && status != "replied") continue;
            SCOPED_TRACE(id);
            // The seeded passenger opens the page, as a "new" ride may have no driver to ask.
            OperatorClient passenger = session(seeded.value("passenger", "")).client;
            const Json ride = passenger.post("/BookingDriver/getRideOrderDetail", {{"ride_id", std::to_string(id)}})["ride"];
            if (status == "new") {
                ASSERT_TRUE(ride.contains("count_down")) << ride.dump();
                EXPECT_GT(ride["count_down"].get<std::int64_t>(), 0) << "still waiting as the world loads";
            } else {
                ASSERT_TRUE(ride.contains("order_remaining_seconds")) << ride.dump();
                EXPECT_GT(ride["order_remaining_seconds"].get<std::int64_t>(), 0) << "still payable as the world loads";
                // A taken order has at most 900 seconds left, so together with the check above the
                // value must lie between 1 and 900.
                EXPECT_LE(ride["order_remaining_seconds"].get<std::int64_t>(), 900);
            }
        }
    }
}

// A seeded voice note carries what the client plays: its address and its length. A ride, a
// user or a route whose note lacks one is refused whole, the refusal naming what is missing;
// every world's notes reach the order page whole.
TEST_F(ScenarioFiguresTest, ASeededVoiceNoteCarriesItsKeys) {
    const Json place = {{"latitude", "39.915"}, {"longitude", "116.404"}, {"short_address", "天安门"}};
    const Json ride = {{"id", 9903}, {"passenger", "13800000001"}, {"status", "new"}, {"price", 20}, {"from_poi", place},
                       {"to_poi", place}, {"create_time", "-5m"}, {"plan_start_time", "+2h"}};
    const Json route = {{"driver", "13800000002"}, {"plan_start_time", "+3h"}, {"route_type", 3}};
    const Json user = {{"phone", "13800000001"}};
    const Json whole = {{"url", "/files/voice/9903.amr"}, {"duration_seconds", 6}};
    // Takes the holder by value, so the shared records stay without a note for the next case. A
    // user's note sits inside "personality", a ride's or route's directly on the record.
    auto with = [](Json holder, const char* at, const Json& note) {
        if (std::string(at) == "personality") holder["personality"] = {{"voice_msg", note}};
        else holder["voice_msg"] = note;
        return holder;
    };
    // The record is held by reference, which works because ride, route and user outlive the array.
    struct Holder {
        const char* what;
        const char* list;
        const Json& record;
        const char* at;
    } const holders[] = {{"ride", "rides", ride, "voice_msg"}, {"route", "routes", route, "voice_msg"}, {"user", "users", user, "personality"}};
    // Covers a length under the wrong key, each key missing, both missing, a bare address in place
    // of the object, an empty address, and a length given as text. Each lists just the keys at
    // fault.
    struct Note {
        Json note;
        std::vector<const char*> named;  // what the refusal names
    } const notes[] = {
        {{{"url", "/files/voice/9903.amr"}, {"duration", 6}}, {"duration_seconds"}},
        {{{"duration_seconds", 6}}, {"url"}},
        {Json::object(), {"url", "duration_seconds"}},
        {"/files/voice/9903.amr", {"url", "duration_seconds"}},
        {{{"url", ""}, {"duration_seconds", 6}}, {"url"}},
        {{{"url", "/files/voice/9903.amr"}, {"duration_seconds", "6"}}, {"duration_seconds"}},
    };
    for (const Holder& h : holders) {
        for (const Note& n : notes) {
            SCOPED_TRACE(std::string(h.what) + " " + n.note.dump());
            const Json refused = postJson(apiPort(), "/__sim/scenario", {{h.list, {with(h.record, h.at, n.note)}}});
            EXPECT_NE(refused["code"], 0) << refused.dump();
            // Searches the whole reply as text. The shorter key "duration" would not satisfy the
            // search for "duration_seconds", so the refusal has to name the right key.
            for (const char* key : n.named) EXPECT_NE(refused.dump().find(key), std::string::npos) << "names " << key << ": " << refused.dump();
        }
        SCOPED_TRACE(h.what);
        EXPECT_EQ(postJson(apiPort(), "/__sim/scenario", {{h.list, {with(h.record, h.at, whole)}}})["code"], 0) << "a whole note";
        // Takes away the record accepted with its whole note, so the next kind of holder starts
        // from the default world.
        ASSERT_EQ(postJson(apiPort(), "/__sim/reset", {{"scenario", defaultScenarioPath()}})["code"], 0);
    }
    // Ride 9903 was accepted once, with its whole note, and the reset must have removed it again.
    const Json none = postJson(apiPort(), "/__sim/ride", {{"ride", 9903}, {"match", {{"status", "new"}}}});
    EXPECT_TRUE(none.value("ride", Json()).is_null()) << none.dump();

    for (const auto& files : worlds()) {
        SCOPED_TRACE(worldName(files));
        ASSERT_NO_FATAL_FAILURE(loadWorld(files));
        for (const auto& [id, seeded] : Expected(files).rides) {
            if (!seeded.contains("voice_msg")) continue;
            SCOPED_TRACE(id);
            OperatorClient passenger = session(seeded.value("passenger", "")).client;
            const Json note = passenger.post("/BookingDriver/getRideOrderDetail", {{"ride_id", std::to_string(id)}})["ride"]["voice_msg"];
            // The null fallback keeps a missing length from matching the seeded number. The length
            // must come through unchanged, while the address only has to be there.
            EXPECT_EQ(note.value("duration_seconds", Json()), seeded["voice_msg"]["duration_seconds"]) << note.dump();
            EXPECT_NE(note.value("url", ""), "") << note.dump();
        }
    }
}

}  // namespace
}  // namespace simtest
