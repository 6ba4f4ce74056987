/*
 * Runs ride status changes from one table and works out the time limits around them. applyRideMove
 * and grabRide both end in applyRideMoveEditing, which finds the move, reads the ride under the
 * database lock, runs the caller's check, tests actor and status, stores an edited copy and then
 * pushes. Expiry takes the same path: rideWaitingWindow gives the deadline, expireRide compares it
 * with the server clock and applies "expire". These functions take the lock again while a caller
 * of theirs holds it, so it must allow nesting on one thread.
 */
#include "tools/simserver/ride/RideStates.h"

#include <algorithm>
#include <cmath>

#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/push/PushModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

}  // namespace

// Built on the first call and constant afterwards, so the pointers findRideMove hands out stay
// valid. "cancel" and "expire" both lead from "new" to "cancelled" and differ in actor and push,
// which is why a move is chosen by name and not by its two statuses.
const std::vector<RideMove>& rideMoves() {
    static const std::vector<RideMove> moves = {
        {"grab", {"new"}, "replied", RideActor::Driver, "reply_time", 102, "车主已接单，请尽快支付"},
        {"cancel", {"new"}, "cancelled", RideActor::Passenger, "cancel_time", 0, ""},
        {"expire", {"new"}, "cancelled", RideActor::Server, "cancel_time", 103, "您的订单无人抢单，已自动取消"},
        {"pay", {"replied"}, "paid", RideActor::Passenger, "pay_time", 105, "乘客已支付订单"},
        {"cancel_reasoned", {"replied", "paid"}, "cancelled", RideActor::Passenger, "cancel_time", 107, "乘客已取消订单"},
        {"board", {"paid"}, "onride", RideActor::Passenger, "onride_time", 106, "乘客已确认搭乘"},
        {"free_ride", {"onride"}, "onride", RideActor::Driver, "", 115, "车主已为您免单"},
    };
    return moves;
}

const RideMove* findRideMove(const std::string& name) {
    for (const RideMove& move : rideMoves()) {
        if (move.name == name) return &move;
    }
    return nullptr;
}

RideMoveResult applyRideMove(ServerContext& ctx, const std::string& name, std::int64_t rideId, const User& actor,
                             const RideMoveCheck& check) {
    return applyRideMoveEditing(ctx, name, rideId, actor, check, {});
}

// Edits a copy, so a refusal or a failed store leaves result.ride as it was read. `changed` turns
// true only after the store. Code 0 alone does not prove a change: a check may stop the move with
// a successful reply, as grabRide's does for the current holder.
RideMoveResult applyRideMoveEditing(ServerContext& ctx, const std::string& name, std::int64_t rideId, const User& actor,
                                    const RideMoveCheck& check, const RideMoveEdit& edit) {
    RideMoveResult result;
    const RideMove* move = findRideMove(name);
    if (!move) {
        result.reply = Reply::fail(kCodeBadValue, "无法进行该操作");
        return result;
    }
    // One transaction: no other request reads or changes the ride in between.
    auto guard = ctx.world.database().lock();
    auto ride = loadRide(ctx.world, rideId);
    if (!ride) {
        result.reply = Reply::fail(kCodeBadValue, "订单不存在");
        return result;
    }
    result.ride = ride;
    // The caller's check goes before the general status test so that its own message wins; after
    // that test a taken ride would only get "订单状态已变化".
    if (check) {
        if (auto refused = check(*ride)) {
            result.reply = *refused;
            return result;
        }
    }
    const bool byPassenger = actor.id == ride->passengerId;
    const bool actorFits = move->actor == RideActor::Server || (move->actor == RideActor::Passenger && byPassenger) ||
                           (move->actor == RideActor::Driver && !byPassenger);
    if (!actorFits || std::find(move->from.begin(), move->from.end(), ride->status()) == move->from.end()) {
        result.reply = Reply::fail(kCodeBadValue, "订单状态已变化");
        return result;
    }
    RideRow after = *ride;
    after.record["status"] = move->to;
    if (!move->timeKey.empty()) after.record[move->timeKey] = Clock::compactTime(ctx.clock.now());
    if (move->actor == RideActor::Driver) after.driverId = actor.id;
    // Runs last before the store, so the edit sees the new status, time stamp and driver id
    // already in place.
    if (edit) edit(after);
    if (!storeRide(ctx.world, after)) {
        result.reply = Reply::fail(kCodeBadValue, "订单无法保存");
        return result;
    }
    result.ride = after;
    result.changed = true;
    result.reply = Reply::ok("成功", {{"ride_id", after.id}, {"status", move->to}});
    if (move->pushType != 0) {
        // The push goes to the party that did not act, and to the passenger for a server move. An
        // id of 0 means nobody holds the ride, so nothing is sent.
        const std::int64_t other = move->actor == RideActor::Passenger ? after.driverId : after.passengerId;
        if (other != 0) {
            sendPush(ctx, other, "message",
                     {{"content", move->pushText},
                      {"extras", {{"pushInfoType", move->pushType}, {"pushId", std::to_string(after.id)}}}});
        }
    }
    return result;
}

RideMoveResult grabRide(ServerContext& ctx, std::int64_t rideId, const User& driver, bool intercity, const RideMoveEdit& edit) {
    auto check = [&ctx, &driver, intercity](const RideRow& ride) -> std::optional<Reply> {
        // Type 7 is the intercity kind and both sides must agree: type 7 passes only with
        // `intercity` true, type 1 only with it false.
        if ((ride.type() == 7) != intercity) return Reply::fail(kCodeBadValue, intercity ? "不是城际订单" : "城际订单请用城际抢单");
        if (ride.passengerId == driver.id) return Reply::fail(kCodeBadValue, "不能抢自己的订单");
        if (recordNumber(driver.driver, "allVerified", 0) != 3)
            return Reply::fail(kCodeBadValue, "您还未完成车主认证，无法抢单");
        if (ctx.world.isBlacklisted(driver.id, ride.passengerId) || ctx.world.isBlacklisted(ride.passengerId, driver.id))
            return Reply::fail(kCodeBadValue, "无法抢该订单");
        if (ride.status() != "new") {
            // The holder asking again changes nothing; anyone else finds it gone.
            if (ride.driverId == driver.id) return Reply::ok("成功", {{"ride_id", ride.id}, {"status", ride.status()}});
            // A cancelled ride without a driver was dropped while still "new". One cancelled after
            // a grab keeps its driver id and is answered as taken.
            if (ride.status() == "cancelled" && ride.driverId == 0) return Reply::fail(kCodeBadValue, "订单已被取消啦");
            return Reply::fail(kCodeBadValue, kRideTakenMessage);
        }
        return std::nullopt;
    };
    return applyRideMoveEditing(ctx, "grab", rideId, driver, check, edit);
}

std::optional<RideWaitingWindow> rideWaitingWindow(const RideRow& ride) {
    auto created = Clock::parseCompactTime(recordText(ride.record, "create_time"));
    if (!created) return std::nullopt;
    const std::int64_t type = ride.type();
    const bool longWindow = type == 7 || type == 21;
    RideWaitingWindow window;
    window.start = *created;
    window.end = *created + static_cast<double>(longWindow ? kWaitingWindowLongSeconds : kWaitingWindowShortSeconds);
    // The planned start can only shorten the window, and max keeps the end from falling before the
    // start. A type 1 ride booked at 10:00 ends at 11:00; planned for 10:30 it ends at 10:30;
    // planned for 09:50 it ends at 10:00, a window of zero length.
    if (auto start = Clock::parseCompactTime(recordText(ride.record, "plan_start_time")); start && *start < window.end) {
        window.end = std::max(*start, window.start);
    }
    return window;
}

Json rideClockKeys(const RideRow& ride, double now) {
    Json keys = Json::object();
    const std::string status = ride.status();
    if (status == "new") {
        if (auto window = rideWaitingWindow(ride)) {
            // floor shows the end as soon as it has passed: 0.2 seconds late gives -1, where plain
            // truncation would still give 0.
            keys["count_down"] = static_cast<std::int64_t>(std::floor(window->end - now));
            keys["orign_count_down"] = static_cast<std::int64_t>(std::llround(window->end - window->start));
        }
    } else if (status == "replied") {
        if (auto replied = Clock::parseCompactTime(recordText(ride.record, "reply_time"))) {
            keys["order_remaining_seconds"] = static_cast<std::int64_t>(std::floor(*replied + kPayWindowSeconds - now));
            keys["order_total_seconds"] = kPayWindowSeconds;
        }
    }
    return keys;
}

// Keeps the lock from the deadline test through the move, so no grab can slip in between. The end
// itself already counts as over.
bool expireRide(ServerContext& ctx, std::int64_t rideId) {
    auto guard = ctx.world.database().lock();
    auto ride = loadRide(ctx.world, rideId);
    if (!ride || ride->status() != "new") return false;
    auto window = rideWaitingWindow(*ride);
    if (!window || ctx.clock.now() < window->end) return false;
    User server;  // the server itself takes this move
    return applyRideMove(ctx, "expire", rideId, server).changed;
}

// The query only names candidates; expireRide reads each ride again and decides. A failed query
// counts as an empty list and returns 0.
int expireRides(ServerContext& ctx) {
    auto guard = ctx.world.database().lock();
    auto rows = ctx.world.database().query("SELECT ride_id FROM ride_places WHERE status = 'new' ORDER BY ride_id");
    int expired = 0;
    for (const DbRow& row : rows.value_or(std::vector<DbRow>{})) {
        if (expireRide(ctx, row.integer("ride_id"))) ++expired;
    }
    return expired;
}

}  // namespace simserver
