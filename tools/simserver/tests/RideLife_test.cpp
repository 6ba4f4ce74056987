// The life of an order after booking as both parties' apps see it: the moves of the state
// machine by each actor from each status, the waiting window ending (on a read, a list and a
// clock move), the pay window passing with the order left taken, the detail per viewer, the
// thanks fee and comment changes, blocking, the shared trip page and the ride control.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/text/Base64.h"
#include "platform/foundation/values/Value.h"
#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/ride/RideStates.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

// Base id for the orders placed here. Tests that need several orders add small offsets to it (+1
// and up, +100, +200), so the ids asked for as unknown, 99999999 and 424242, stay well clear of
// every order placed.
constexpr std::int64_t kOrder = 78001;

// Orders are written straight into the server's world, in whatever status a test needs, and then
// exercised by requests from three logged-in clients: the passenger who owns them, the driver who
// takes them, and an outsider.
class RideLifeTest : public SimFixture {
protected:
    // The base class's set-up has to run before anything here asks for the server or logs in. The
    // ids come from the world by phone number, because place() needs them to make the two users
    // parties to an order.
    void SetUp() override {
        SimFixture::SetUp();
        passengerId = server().world().userByPhone("13800000001")->id;
        driverId = server().world().userByPhone("13800000002")->id;
        passenger = logIn("13800000001", "abc123");
        driver = logIn("13800000002", "abc123");
        other = logIn("13800000003", "abc123");
        // Only the two parties register a device. The token sent here is the same string the tests
        // later hand to pushes(), so changing it in one place alone would leave the push counts at
        // zero.
        for (auto* c : {&passenger, &driver}) {
            c->deviceToken = c == &passenger ? "passenger-device" : "driver-device";
            EXPECT_EQ(c->post("/System/updateDeviceInfo", {{"device_type", "1"},
                                                           {"trigger_source", "app_launch"},
                                                           {"ios_push_devicetoken", c->deviceToken},
                                                           {"jpush_push_devicetoken", "reg-" + c->deviceToken}})["code"],
                      0);
        }
    }
    // Counts from the server's clock, not the machine's, so times stay right after a test has
    // moved that clock. A negative argument gives a time in the past: at(-60) is a minute ago.
    std::string at(double secondsFromNow) { return simserver::Clock::compactTime(server().clock().now() + secondsFromNow); }
    // An order of the passenger booked now, in the status (taken by the driver unless "new").
    void place(const std::string& status, const Json& more = Json::object(), std::int64_t id = kOrder) {
        // With type 3 and a start four hours ahead, the default order has a full one-hour waiting
        // window, and no test meets its end without moving the clock.
        Json ride = {{"id", id},
                     {"type", 3},
                     {"status", status},
                     {"price", 30.0},
                     {"suggest_price", 25.0},
                     {"create_time", at(0)},
                     {"plan_start_time", at(4 * 3600)},
                     {"from_poi", {{"latitude", "39.908"}, {"longitude", "116.397"}, {"short_address", "天安门"}}},
                     {"to_poi", {{"latitude", "39.909"}, {"longitude", "116.460"}, {"short_address", "国贸"}}}};
        if (status != "new") ride["reply_time"] = at(0);
        // Applied last, so a key in more replaces the default whole: a null create_time wipes the
        // booking time, and a new from_poi would lose the default coordinates. A status given here
        // would not change the driver, who is chosen from the status argument.
        for (const auto& [key, value] : more.items()) ride[key] = value;
        // Driver id 0 means that nobody has taken the order.
        server().world().putRide(id, passengerId, status == "new" ? 0 : driverId, ride);
    }
    // Looks the order up in the world instead of sending a request, because reading an order
    // through the app can itself end its waiting window. The id must belong to an order already
    // placed, since the result is dereferenced unchecked.
    std::string status(std::int64_t id = kOrder) { return server().world().ride(id)->value("status", ""); }
    // Polls with after=0 every time, so tests compare the list's size before and after an action
    // and take back() as the newest message. wait=0 keeps the poll from waiting for one.
    Json pushes(const std::string& device) {
        return getJson(apiPort(), "/push/poll?device_token=" + device + "&after=0&wait=0")["messages"];
    }
    // The client passed in decides whose view comes back; more adds request parameters such as
    // insert_ride_id after the order's id.
    Json detail(OperatorClient& c, std::int64_t id = kOrder, const Params& more = {}) {
        Params p = {{"ride_id", std::to_string(id)}};
        p.insert(p.end(), more.begin(), more.end());
        return c.post("/BookingDriver/getRideOrderDetail", p);
    }
    Params rid(std::int64_t id = kOrder) { return {{"ride_id", std::to_string(id)}}; }

    std::int64_t passengerId = 0;
    std::int64_t driverId = 0;
    // These three exist only to be replaced: SetUp assigns clients that are logged in, and nothing
    // is sent through the ones built here.
    OperatorClient passenger{0, ClientKeys::fromResources()};
    OperatorClient driver{0, ClientKeys::fromResources()};
    OperatorClient other{0, ClientKeys::fromResources()};
};

// Every move the passenger's paths make, from every status: allowed ones change the status and
// push the driver once (when the move pushes); any other changes nothing and pushes nobody.
TEST_F(RideLifeTest, EachMoveFromEachStatus) {
    struct Path {
        const char* name;
        const char* path;
        Params params;
        const char* allowedFrom;  // space-separated statuses
        const char* to;
        int push;
    };
    // Both cancel rows lead to the same status but start from different ones: without a reason
    // only a new order can be cancelled, with one a replied or paid order too. A push of 0 stands
    // for no message.
    const Path paths[] = {
        {"quick cancel", "/BookingPassenger/cancelBookingRideOrder", {}, "new", "cancelled", 0},
        {"reasoned cancel", "V3/BookingPassenger/cancelBookingRideOrder", {{"reason", "行程有变"}}, "new replied paid", "cancelled", 107},
        {"board", "/BookingPassenger/confirmGettingOn", {}, "paid", "onride", 106},
    };
    const char* statuses[] = {"new", "replied", "paid", "onride", "offride", "cancelled"};
    std::int64_t id = kOrder;
    for (const Path& path : paths) {
        for (const char* from : statuses) {
            SCOPED_TRACE(std::string(path.name) + " from " + from);
            // Each pair of move and status gets an order of its own, so no outcome carries over.
            // Three paths by six statuses use kOrder+1 to kOrder+18, and the last check below
            // takes the next id.
            ++id;
            // Boarding opens at the start; the others keep a start ahead (a past start ends a
            // waiting order's window).
            const bool boarding = std::string(path.name) == "board" && std::string(from) != "new";
            place(from, {{"plan_start_time", at(boarding ? -60 : 4 * 3600)}}, id);
            const auto before = pushes("driver-device").size();
            Params params = rid(id);
            params.insert(params.end(), path.params.begin(), path.params.end());
            auto reply = passenger.post(path.path, params);
            // Spaces around both texts make this a whole-word search that also finds the first and
            // last status: " paid " is found in " new replied paid ". Without the padding the ends
            // of the list would never match.
            const bool allowed = std::string(" ") .append(path.allowedFrom).append(" ").find(std::string(" ") + from + " ") != std::string::npos;
            if (allowed) {
                EXPECT_EQ(reply["code"], 0) << reply.dump();
                // A new order cancelled at once never pushes: nobody took it.
                const int push = std::string(from) == "new" ? 0 : path.push;
                EXPECT_EQ(status(id), path.to);
                // An ASSERT, because back() on the next lines needs at least one message; going on
                // with an empty list would be undefined behaviour.
                ASSERT_EQ(pushes("driver-device").size(), before + (push ? 1 : 0));
                if (push) {
                    EXPECT_EQ(pushes("driver-device").back()["payload"]["extras"]["pushInfoType"], push);
                }
            } else {
                EXPECT_EQ(reply["code"], 215) << reply.dump();
                EXPECT_FALSE(reply.value("message", "").empty());
                EXPECT_EQ(status(id), from);
                EXPECT_EQ(pushes("driver-device").size(), before);
            }
        }
    }
    // The driver is no actor of the passenger's moves: 216 on another's order, nothing changed.
    place("paid", {{"plan_start_time", at(-60)}}, id + 1);
    // The order is paid and its start is a minute past, so the passenger could board now. That
    // leaves the caller's identity as the reason for the refusal.
    EXPECT_EQ(driver.post("/BookingPassenger/confirmGettingOn", rid(id + 1))["code"], 216);
    EXPECT_EQ(status(id + 1), "paid");
}

// Calls the state machine directly, below the request paths. A wrong actor therefore gets 215
// here, the same as a wrong status, whereas the path in the test above answers 216 for another's
// order.
TEST_F(RideLifeTest, TheStateMachineTakesEachMoveOnlyFromItsStatusesAndActor) {
    auto& ctx = server().context();
    const auto passengerUser = *server().world().userById(passengerId);
    const auto driverUser = *server().world().userById(driverId);
    struct Row {
        const char* move;
        const char* from;
        bool byPassenger;
        bool changes;
    };
    // Rows that pair a right status with the wrong actor, such as pay from replied by the driver,
    // show that the actor is checked apart from the status.
    const Row rows[] = {
        {"pay", "replied", true, true},   {"pay", "new", true, false},      {"pay", "paid", true, false},
        {"pay", "replied", false, false}, {"board", "paid", true, true},    {"board", "replied", true, false},
        {"cancel", "new", true, true},    {"cancel", "replied", true, false}, {"cancel", "new", false, false},
        {"cancel_reasoned", "replied", true, true}, {"cancel_reasoned", "onride", true, false},
    };
    std::int64_t id = kOrder + 100;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.move) + " from " + row.from + (row.byPassenger ? " by the passenger" : " by the driver"));
        place(row.from, Json::object(), ++id);
        auto result = simserver::applyRideMove(ctx, row.move, id, row.byPassenger ? passengerUser : driverUser);
        EXPECT_EQ(result.changed, row.changes);
        EXPECT_EQ(result.reply.code, row.changes ? 0 : 215);
        EXPECT_EQ(status(id), row.changes ? simserver::findRideMove(row.move)->to : std::string(row.from));
    }
    // Paying stamps the time and tells the driver (105).
    place("replied", Json::object(), ++id);
    // The first row above has already paid an order and pushed to this device, so only a count
    // taken just before the move shows that this payment sent its own message.
    const auto before = pushes("driver-device").size();
    ASSERT_TRUE(simserver::applyRideMove(ctx, "pay", id, passengerUser).changed);
    EXPECT_FALSE(server().world().ride(id)->value("pay_time", "").empty());
    ASSERT_EQ(pushes("driver-device").size(), before + 1);
    EXPECT_EQ(pushes("driver-device").back()["payload"]["extras"]["pushInfoType"], 105);
}

// The waiting window: an hour for same-city orders, twelve for intercity and tourism, never past
// the planned start. Its last second keeps the order; the end cancels it and tells the passenger.
TEST_F(RideLifeTest, TheWaitingWindowEndsTheOrderOnEachTrigger) {
    struct Row {
        const char* label;
        int type;
        double startIn;
        double window;
    };
    // The window is the smaller of the type's limit and the time to the start. In the last row the
    // limit is 12 hours but the start is 5 hours away, so 18000 seconds are expected rather than
    // 43200.
    const Row rows[] = {
        {"same city", 3, 4 * 3600, 3600},
        {"goods", 22, 4 * 3600, 3600},
        {"intercity", 7, 24 * 3600, 12 * 3600},
        {"tourism", 21, 24 * 3600, 12 * 3600},
        {"intercity leaving before the window", 7, 5 * 3600, 5 * 3600},
    };
    const char* triggers[] = {"read", "list", "clock"};
    std::int64_t id = kOrder + 200;
    for (const Row& row : rows) {
        for (const char* trigger : triggers) {
            SCOPED_TRACE(std::string(row.label) + ", " + trigger);
            ++id;
            // Undoes the hours the previous round added. Otherwise up to twelve hours would pile
            // up per round and age the logged-in sessions along with the orders.
            server().clock().setOffset(0);
            place("new", {{"type", row.type}, {"plan_start_time", at(row.startIn)}}, id);
            // The booking time is kept to the second: the window counts from it.
            const double created = *simserver::Clock::parseCompactTime(server().world().ride(id)->value("create_time", ""));
            // The server's clock runs in real time: what is left is bracketed by the clock read
            // before and after the request, however long a loaded machine takes to answer.
            const double asked = server().clock().now();
            const auto reply = detail(passenger, id);
            const double answered = server().clock().now();
            ASSERT_EQ(reply["code"], 0) << reply.dump();
            auto d = reply["ride"];
            EXPECT_EQ(d["orign_count_down"], static_cast<std::int64_t>(row.window));
            const double left = d["count_down"].get<double>();
            // The extra second on each side allows for rounding to whole seconds. If a same-city
            // request is sent 0.4 s after the booking time and answered at 0.6 s, the time left
            // must lie between 3598.4 and 3600.6.
            EXPECT_LE(left, row.window - (asked - created) + 1);
            EXPECT_GE(left, row.window - (answered - created) - 1);
            const auto before = pushes("passenger-device").size();
            // Performs just the trigger under test. The clock request advances by 0 because the
            // time has already been moved directly on the clock; it is sent for what a clock move
            // does to waiting orders.
            auto touch = [&] {
                if (std::string(trigger) == "read") detail(passenger, id);
                else if (std::string(trigger) == "list") passenger.post("/BookingPassenger/getBookingRideList", {{"filter_by", "todo"}, {"page", "1"}, {"page_size", "20"}});
                else postJson(apiPort(), "/__sim/clock", {{"advance", 0}});
            };
            const double end = created + row.window;
            // advance() takes a difference, so the current time is subtracted to land one second
            // before the end however much real time has passed: with 0.6 s gone of a 3600 s window
            // it adds 3598.4. The second advance is worked out afresh for the same reason.
            server().clock().advance(end - 1 - server().clock().now());
            touch();
            EXPECT_EQ(status(id), "new");
            server().clock().advance(end - server().clock().now());
            touch();
            EXPECT_EQ(status(id), "cancelled");
            const auto after = pushes("passenger-device");
            // Exactly one more message, and an ASSERT since back() is read next. The order's id,
            // carried as text in pushId, ties the message to this round and not to an earlier one.
            ASSERT_EQ(after.size(), before + 1);
            EXPECT_EQ(after.back()["payload"]["extras"]["pushInfoType"], 103);
            EXPECT_EQ(after.back()["payload"]["extras"]["pushId"], std::to_string(id));
            // Once over, nothing more happens.
            touch();
            EXPECT_EQ(pushes("passenger-device").size(), before + 1);
        }
    }
    server().clock().setOffset(0);
    // An order without its booking time has no window: it waits.
    place("new", {{"create_time", nullptr}}, ++id);
    // Two days is past the longest window of twelve hours and also past this order's planned
    // start, so neither limit applies once the booking time is gone.
    server().clock().advance(2 * 86400);
    postJson(apiPort(), "/__sim/clock", {{"advance", 0}});
    EXPECT_EQ(status(id), "new");
}

// Unlike the waiting window, whose end cancels the order, the end of the pay window only stops
// payment: the order stays replied and keeps its driver.
TEST_F(RideLifeTest, ThePayWindowPassingLeavesTheOrderTakenAndRefusesPayment) {
    place("replied");
    auto open = detail(passenger)["ride"];
    EXPECT_EQ(open["order_total_seconds"], 900);
    EXPECT_NEAR(open["order_remaining_seconds"].get<double>(), 900, 1.0);
    // count_down belongs to the waiting window, so it is absent once a driver has taken the order.
    EXPECT_FALSE(open.contains("count_down"));
    // One second more than the 900 allowed, so that the remaining time is below zero and not just
    // zero.
    server().clock().advance(901);
    auto late = detail(passenger)["ride"];
    EXPECT_LT(late["order_remaining_seconds"].get<std::int64_t>(), 0);
    EXPECT_EQ(late["status"], "replied");
    const std::string driverCid = server().world().userById(driverId)->cid;
    // Everything else about the payment fits: the driver is the one who took the order, the sum
    // equals the price of 30, and the balance covers it without a coupon. Only the lateness is
    // left to refuse it.
    auto pay = passenger.post("V3/BookingPassenger/submitBookingRideOrder",
                              {{"ride_id", std::to_string(kOrder)}, {"driver_cid", driverCid}, {"sum", "30.00"}, {"coupon_id", "0"},
                               {"coupon_credit", "0"}, {"balance_credit", "30.00"}});
    EXPECT_EQ(pay["code"], 215) << pay.dump();
    EXPECT_EQ(status(), "replied");
}

TEST_F(RideLifeTest, TheDetailPerViewer) {
    place("replied", {{"notify_drivers_quantity", 3}});
    // The parties see each other's phone; anyone else reads the order without phones.
    auto own = detail(passenger);
    ASSERT_EQ(own["code"], 0) << own.dump();
    EXPECT_EQ(own["ride"]["driver_user_info"]["phone"], "13800000002");
    EXPECT_EQ(detail(driver)["ride"]["passenger_user_info"]["phone"], "13800000001");
    auto outsider = detail(other);
    ASSERT_EQ(outsider["code"], 0) << outsider.dump();
    EXPECT_FALSE(outsider["ride"]["passenger_user_info"].contains("phone"));
    EXPECT_FALSE(outsider["ride"]["driver_user_info"].contains("phone"));
    EXPECT_EQ(own["ride"]["notify_drivers_quantity"], 3);
    // Only the presence of these keys is checked here, whatever their values.
    for (const char* key : {"passenger_last_active_lat", "driver_last_active_lon", "black_state", "feedback_state"}) {
        EXPECT_TRUE(own["ride"].contains(key)) << key;
    }
    EXPECT_EQ(own["tip_info"]["min"], 3);
    EXPECT_EQ(own["tip_info"]["max"], 30);
    // Tip rules by group; the caller's own running order beside another.
    place("new", {{"type", 7}}, kOrder + 1);
    EXPECT_EQ(detail(driver, kOrder + 1)["tip_info"]["incrby"], 5);
    // The driver is a party to kOrder, so it comes back beside the order asked for. For the
    // outsider the extra part is simply left out and the request itself is not refused.
    auto withInsert = detail(driver, kOrder + 1, {{"insert_ride_id", std::to_string(kOrder)}});
    EXPECT_EQ(withInsert["insert_ride_info"]["id"], kOrder);
    EXPECT_FALSE(detail(other, kOrder + 1, {{"insert_ride_id", std::to_string(kOrder)}}).contains("insert_ride_info"));
    // Unknown order.
    EXPECT_EQ(detail(passenger, 99999999)["code"], 215);
    // A non-party who blocked the passenger is refused.
    const std::string passengerCid = server().world().userById(passengerId)->cid;
    // The blocks stay in force for the rest of the test, so the outsider's successful reads have
    // to come before this line.
    ASSERT_EQ(other.post("/User/add2BlackList", {{"black_user_cids", passengerCid}})["code"], 0);
    EXPECT_EQ(detail(other)["code"], 216);
    // Blocking the driver shows in the passenger's own view only; the driver, a party, still reads it.
    const std::string driverCid = server().world().userById(driverId)->cid;
    ASSERT_EQ(passenger.post("/User/add2BlackList", {{"black_user_cids", driverCid}})["code"], 0);
    EXPECT_EQ(detail(passenger)["ride"]["black_state"], 1);
    EXPECT_EQ(detail(driver)["ride"]["black_state"], 0);
    // A non-party the passenger blocked is refused.
    EXPECT_EQ(detail(driver, kOrder + 1)["code"], 216);
}

TEST_F(RideLifeTest, ThanksFeeAndCommentChangesWhileWaiting) {
    place("new");  // price 30 on a suggestion of 25: a fee of 5 already added
    struct Row {
        const char* fee;
        int code;
    };
    // The rows run in turn on one order and build on each other. 2 and 31 fall outside the range 3
    // to 30; 4 is inside it but below the 5 already added; 5 repeats the current fee and is
    // accepted; 8 and 30 raise it.
    const Row rows[] = {{"2", 215}, {"31", 215}, {"4", 215}, {"abc", 215}, {"5", 0}, {"8", 0}, {"30", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fee);
        auto reply = passenger.post("/BookingPassenger/updateBookingRide", {{"ride_id", std::to_string(kOrder)}, {"tip_price", row.fee}});
        EXPECT_EQ(reply["code"], row.code) << reply.dump();
    }
    auto ride = *server().world().ride(kOrder);
    EXPECT_EQ(ride["tip_price"], 30);
    // The fee is laid on the suggested price, not on the current one: 25 + 30 = 55. Adding each
    // accepted fee to the price before it would give more.
    EXPECT_DOUBLE_EQ(ride["price"].get<double>(), 55.0);
    // Lower than the fee added is refused.
    EXPECT_EQ(passenger.post("/BookingPassenger/updateBookingRide", {{"ride_id", std::to_string(kOrder)}, {"tip_price", "10"}})["code"], 215);
    // The comment: up to 200 UTF-16 units, into both keys.
    const std::string longest(200, 'a');
    EXPECT_EQ(passenger.post("/BookingPassenger/updateBookingRide", {{"ride_id", std::to_string(kOrder)}, {"initiator_comment", longest + "a"}})["code"], 215);
    ASSERT_EQ(passenger.post("/BookingPassenger/updateBookingRide", {{"ride_id", std::to_string(kOrder)}, {"initiator_comment", "带了行李"}})["code"], 0);
    // ride is a copy taken before the comment was changed, so the order has to be fetched again.
    ride = *server().world().ride(kOrder);
    EXPECT_EQ(ride["initiator_comment"], "带了行李");
    EXPECT_EQ(ride["origin_initiator_comment"], "带了行李");
    // Another's order: 216; a taken one: 215.
    EXPECT_EQ(driver.post("/BookingPassenger/updateBookingRide", {{"ride_id", std::to_string(kOrder)}, {"tip_price", "30"}})["code"], 216);
    place("replied", Json::object(), kOrder + 1);
    EXPECT_EQ(passenger.post("/BookingPassenger/updateBookingRide", {{"ride_id", std::to_string(kOrder + 1)}, {"initiator_comment", "x"}})["code"], 215);
}

// An empty, unknown or own cid in black_user_cids gets 215, while a user_cid that is not the
// caller's gets 216. The world is checked after the refusals to show that none of them left a
// block behind.
TEST_F(RideLifeTest, BlockingTakesOneKnownOtherUser) {
    const std::string driverCid = server().world().userById(driverId)->cid;
    const std::string ownCid = server().world().userById(passengerId)->cid;
    EXPECT_EQ(passenger.post("/User/add2BlackList", {{"black_user_cids", ""}})["code"], 215);
    EXPECT_EQ(passenger.post("/User/add2BlackList", {{"black_user_cids", "nobody"}})["code"], 215);
    EXPECT_EQ(passenger.post("/User/add2BlackList", {{"black_user_cids", ownCid}})["code"], 215);
    EXPECT_EQ(passenger.post("/User/add2BlackList", {{"user_cid", driverCid}, {"black_user_cids", ownCid}})["code"], 216);
    EXPECT_FALSE(server().world().isBlacklisted(passengerId, driverId));
    EXPECT_EQ(passenger.post("/User/add2BlackList", {{"user_cid", ownCid}, {"black_user_cids", driverCid}})["code"], 0);
    EXPECT_TRUE(server().world().isBlacklisted(passengerId, driverId));
    // Blocking someone already blocked succeeds again instead of being an error.
    EXPECT_EQ(passenger.post("/User/add2BlackList", {{"black_user_cids", driverCid}})["code"], 0);
}

// Escapes every byte that is not a letter or digit. Base64 text may hold "+", "/" and "=", and a
// bare "+" in a query can be read as a space, which would spoil the ciphertext; here it becomes
// "%2B".
std::string percentEscaped(const std::string& text) {
    std::string out;
    // Taken as unsigned because std::isalnum is undefined for negative values, which a plain char
    // can hold for bytes from 0x80 up.
    for (unsigned char c : text) {
        if (std::isalnum(c)) out += static_cast<char>(c);
        else {
            // Room for the percent sign, two hex digits and the closing zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

TEST_F(RideLifeTest, TheSharedTripPageShowsTimeAndPlacesOnly) {
    place("replied");
    const std::string key = ClientKeys::fromResources().clientInfoKey;
    auto rcid = [&](const std::string& text) {
        // DES works with 8-byte keys and blocks, so the first 8 bytes of the client information
        // key are used, once as the key and once as the starting vector. The key text must be at
        // least that long.
        const NSData k(key.data(), 8);
        return percentEscaped(platform::base64Encode(*platform::desCbcEncrypt(NSData::fromString(text), k, k)));
    };
    // Hides the fixture's status() inside this test; here the name means the HTTP status that
    // getText fills in.
    int status = 0;
    const std::string page = getText(apiPort(), "/H5/Share/trip?rcid=" + rcid(std::to_string(kOrder)), &status);
    EXPECT_EQ(status, 200);
    EXPECT_NE(page.find("天安门"), std::string::npos);
    EXPECT_NE(page.find("国贸"), std::string::npos);
    const auto start = simserver::Clock::parseCompactTime(server().world().ride(kOrder)->value("plan_start_time", ""));
    EXPECT_NE(page.find(simserver::Clock::displayTime(*start)), std::string::npos);
    // The page is opened without a login, so neither party's phone nor the passenger's name may
    // appear anywhere in its text.
    for (const std::string& hidden : {std::string("13800000001"), std::string("13800000002"), server().world().userById(passengerId)->name}) {
        EXPECT_EQ(page.find(hidden), std::string::npos) << hidden;
    }
    // Properly encrypted but naming an order that does not exist; the next request carries text
    // that was never encrypted. Both end in the same 404.
    getText(apiPort(), "/H5/Share/trip?rcid=" + rcid("424242"), &status);
    EXPECT_EQ(status, 404);
    getText(apiPort(), "/H5/Share/trip?rcid=garbage", &status);
    EXPECT_EQ(status, 404);
}

TEST_F(RideLifeTest, TheRideControlSetsAndWaitsForValues) {
    place("new");
    // Values are sent as text. A dotted key reaches into a nested object, and pkg_info is not
    // among the fields place() writes, so it is created on the way.
    auto set = postJson(apiPort(), "/__sim/ride", {{"ride", kOrder}, {"set", {{"price", "31.5"}, {"pkg_info.pkg_desc", "文件"}, {"status", "replied"}}}});
    ASSERT_EQ(set["code"], 0) << set.dump();
    auto ride = *server().world().ride(kOrder);
    EXPECT_DOUBLE_EQ(ride["price"].get<double>(), 31.5);  // a number stays a number
    EXPECT_EQ(ride["pkg_info"]["pkg_desc"], "文件");
    // A match answers with the order's id when the given values hold, and the text "31.5" matches
    // the stored number. When they do not hold, ride is null and the message names the present
    // value.
    EXPECT_EQ(postJson(apiPort(), "/__sim/ride", {{"ride", kOrder}, {"match", {{"status", "replied"}, {"price", "31.5"}}}})["ride"], kOrder);
    auto notYet = postJson(apiPort(), "/__sim/ride", {{"ride", kOrder}, {"match", {{"status", "paid"}}}});
    EXPECT_TRUE(notYet["ride"].is_null());
    EXPECT_NE(notYet["message"].get<std::string>().find("status is replied"), std::string::npos);
    EXPECT_EQ(postJson(apiPort(), "/__sim/ride", {{"ride", 99999999}, {"match", Json::object()}})["code"], 215);
}

}  // namespace
}  // namespace simtest
