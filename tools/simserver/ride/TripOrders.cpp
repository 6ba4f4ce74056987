/*
 * Serves the passenger's requests on a booked order: cancel reasons, cancelling, boarding and the
 * list of drivers told. The requests that name an order first go through passengerOrder, which
 * expires an overdue order, loads it and tests that the caller is its passenger. Cancelling and
 * boarding then test the loaded status to pick a precise refusal, and moveOrder runs the state
 * machine, which tests the status again on the stored ride. Money follows a successful move only:
 * a refund to the passenger after a paid cancellation, the fare to the driver after boarding.
 */
#include "tools/simserver/ride/TripOrders.h"

#include <cmath>
#include <optional>
#include <string>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/Requester.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/payment/PaymentWorld.h"
#include "tools/simserver/push/PushModule.h"
#include "tools/simserver/ride/RideStates.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

Reply tripRefuse(const std::string& message) { return Reply::fail(kCodeBadValue, message); }

// A snapshot of the order as passengerOrder read it, not updated by a later move. `driver` is 0
// while nobody holds the order.
struct OwnOrder {
    std::int64_t id = 0;
    std::int64_t passenger = 0;
    std::int64_t driver = 0;
    Json ride;
};

// The caller's own order of "ride_id"; another user's order is 216.
std::optional<Reply> passengerOrder(ServerContext& ctx, ApiRequest& r, OwnOrder& order) {
    if (auto refused = refuseOtherUser(r)) return refused;
    auto id = parseInteger(r.param("ride_id"));
    if (!id) return tripRefuse("订单不存在");
    order.id = *id;
    // A waiting window that has ended cancels the order before anything reads it.
    expireRide(ctx, order.id);
    // Read only after the expiry above, so an order that has just run out shows up here as
    // "cancelled" and the callers refuse it by its status.
    auto ride = ctx.world.ride(order.id, &order.passenger, &order.driver);
    if (!ride) return tripRefuse("订单不存在");
    if (order.passenger != r.user->id) return Reply::fail(kCodeForbidden, "无权操作该订单");
    order.ride = *ride;
    return std::nullopt;
}

// A record without a "status" counts as "new".
std::string statusOf(const Json& ride) { return ride.value("status", "new"); }

// The built-in reasons, used when the world sets none. The id is raised before use, so type 1 gets
// 101 to 104 and type 2 gets 201 to 204.
Json defaultReasons(int type) {
    const char* paid[] = {"行程有变", "车主要求取消", "车主迟到", "联系不上车主"};
    const char* replied[] = {"已联系过了", "行程有变", "车主要求加价", "车主距离太远"};
    Json list = Json::array();
    int id = type == 1 ? 100 : 200;
    for (const char* content : type == 1 ? paid : replied) list.push_back({{"id", ++id}, {"content", content}, {"create_time", "20160101000000"}});
    return list;
}

Reply getCancelReasonList(ServerContext& ctx, ApiRequest& r) {
    const std::string type = r.param("type");
    if (type != "1" && type != "2") return tripRefuse("类型不正确");
    const Json configured = ctx.world.setting("cancel_reasons").value_or(Json::object());
    // The setting holds one array per type under the keys "1" and "2". An array there is used as
    // it stands, even an empty one; a missing key or another kind of value falls back to the
    // built-in list. The contains test must come first, since a const Json may not be indexed by
    // an absent key.
    const Json list = configured.contains(type) && configured[type].is_array() ? configured[type] : defaultReasons(type == "1" ? 1 : 2);
    return Reply::ok("成功", {{"list", list}});
}

// The reasoned cancellations of the passenger on the server's day of `now`.
int cancelsToday(ServerContext& ctx, std::int64_t passengerId) {
    const double dayStart = Clock::startOfDay(ctx.clock.now());
    int count = 0;
    auto rows = ctx.world.database().query("SELECT record FROM rides WHERE passenger_id = ?", {passengerId});
    if (!rows) return 0;
    for (const DbRow& row : *rows) {
        Json ride = Json::parse(row.text("record"), nullptr, false);
        // Cancelling a "new" order stores no "cancel_reason", so such orders do not use up the
        // daily limit. A record that does not parse to an object is passed over.
        if (!ride.is_object() || statusOf(ride) != "cancelled" || !ride.contains("cancel_reason")) continue;
        // A ride without "cancelled_at" reads as 0 and falls before the day's start. With the day
        // starting at 00:00, a cancellation at 23:59 the evening before is no longer counted.
        if (ride.value("cancelled_at", 0.0) >= dayStart) ++count;
    }
    return count;
}

// Runs the move on the caller's order; its refusal or the move's own answer.
Reply moveOrder(ServerContext& ctx, const OwnOrder& order, ApiRequest& r, const char* move, const RideMoveEdit& edit,
                const char* refusal) {
    const RideMoveResult result = applyRideMoveEditing(ctx, move, order.id, *r.user, {}, edit);
    // Goes by `changed` and not by the reply code, so the callers book money only when this very
    // call moved the ride. The state machine's own refusal text is replaced by the caller's.
    if (!result.changed) return tripRefuse(refusal);
    return result.reply;
}

Reply cancelOrder(ServerContext& ctx, ApiRequest& r, bool interCity) {
    OwnOrder order;
    if (auto refused = passengerOrder(ctx, r, order)) return *refused;
    // Each path takes one kind: type 7 belongs to the intercity path, other types to the plain
    // one. A record without a type reads as 3 and so goes with the plain path.
    const bool typeFits = (order.ride.value("type", 3) == 7) == interCity;
    if (!typeFits) return tripRefuse("订单类型不符");
    const std::string status = statusOf(order.ride);
    const double now = ctx.clock.now();
    if (status == "new") {
        // Nobody took it yet: cancelled at once, no reason asked.
        Reply reply = moveOrder(ctx, order, r, "cancel", [now](RideRow& ride) { ride.record["cancelled_at"] = now; },
                                "订单当前状态不能取消");
        if (reply.code == kCodeOk) reply.message = "取消成功";
        return reply;
    }
    if (status != "replied" && status != "paid") return tripRefuse("订单当前状态不能取消");
    const std::string reason = r.param("reason");
    // Length is counted in UTF-16 units: a common Chinese character is 1, an emoji outside the
    // basic plane 2, so 50 such emoji already reach the limit of 100.
    const std::size_t length = utf16Length(reason);
    if (length < 1 || length > 100) return tripRefuse("请选择取消理由");
    // The count does not include the cancellation being asked for: with 2 made today the third
    // goes through, with 3 the next is refused.
    if (cancelsToday(ctx, order.passenger) >= kReasonedCancelsPerDay) return tripRefuse("今日取消次数已达上限");
    // Held over both the move and the refund, so no other request under this lock sees the order
    // cancelled with the refund still to come.
    auto guard = ctx.world.database().lock();
    Reply reply = moveOrder(ctx, order, r, "cancel_reasoned",
                            [now, &reason](RideRow& ride) {
                                ride.record["cancelled_at"] = now;
                                ride.record["cancel_reason"] = reason;
                            },
                            "订单当前状态不能取消");
    if (reply.code != kCodeOk) return reply;
    if (status == "paid") {
        // What the passenger paid goes back to the wallet: the paid order's money and balance
        // parts, else (a ride paid outside an order) its price.
        auto paid = payment::openOrPaidOrder(ctx.world, order.id);
        // A payment order in state "paid" gives back both its parts: a balance of 500 and money of
        // 1500 refund 2000 cents. With no such order, or one in another state, the ride's price is
        // taken.
        const std::int64_t cents = paid && paid->state == "paid" ? paid->balance + paid->money
                                                                  : payment::rideCents(order.ride.value("price", Json(0)));
        if (cents > 0) payment::addEntry(ctx.world, order.passenger, "refund", cents, order.id);
    }
    reply.message = "取消成功";
    return reply;
}

Reply confirmGettingOn(ServerContext& ctx, ApiRequest& r) {
    OwnOrder order;
    if (auto refused = passengerOrder(ctx, r, order)) return *refused;
    if (statusOf(order.ride) != "paid") return tripRefuse("订单当前状态不能确认搭乘");
    // A tourism ride with a return is boarded from the return; any other from its start.
    std::string reference = order.ride.value("plan_start_time", "");
    if (order.ride.contains("tourism_info") && order.ride["tourism_info"].is_object()) {
        const std::string back = order.ride["tourism_info"].value("plan_return_time", "");
        if (!back.empty()) reference = back;
    }
    const double now = ctx.clock.now();
    // Boarding is open from the reference second on: for 20300501090000 a call at 08:59:59 is
    // refused and one at 09:00:00 passes. The time is compared only when the text can be read as
    // one.
    if (auto start = Clock::parseCompactTime(reference); start && now < *start) return tripRefuse("未到出发时间");
    auto guard = ctx.world.database().lock();
    Reply reply = moveOrder(ctx, order, r, "board", [now](RideRow& ride) { ride.record["onride_at"] = now; },
                            "订单当前状态不能确认搭乘");
    if (reply.code != kCodeOk) return reply;
    // The driver's fare: an income on the payment ledger, arriving the next server day (a ride
    // paid outside a payment order brings its "driver_received_price", else its price).
    if (!payment::releaseFare(ctx, order.id) && order.driver != 0) {
        const Json fare = order.ride.contains("driver_received_price") ? order.ride["driver_received_price"] : order.ride.value("price", Json(0));
        const std::int64_t cents = payment::rideCents(fare);
        // Dated to the end of the boarding's server day: boarding at 08:00 or at 23:59 gives the
        // same arrival, the midnight that follows.
        if (cents > 0) payment::addEntry(ctx.world, order.driver, "income", cents, order.id, Clock::startOfDay(now) + 86400);
    }
    return reply;
}

// The drivers told of the passenger's order: the world's certified drivers, each placed at the
// home it gave (a driver without one goes without a place).
Reply getRideDrivers(ServerContext& ctx, ApiRequest& r) {
    OwnOrder order;
    if (auto refused = passengerOrder(ctx, r, order)) return *refused;
    Page page;
    if (auto refused = readPage(r, page)) return *refused;
    Json drivers = Json::array();
    auto rows = ctx.world.database().query("SELECT id FROM users ORDER BY id");
    if (rows) {
        for (const DbRow& row : *rows) {
            // The order only decides who may ask and which user to leave out; its route and type
            // do not narrow the list.
            auto user = ctx.world.userById(row.integer("id"));
            // A blocked account ("account_status" 2) is told of no orders.
            if (!user || user->id == order.passenger || user->driver.value("allVerified", 0) != 3 ||
                user->driver.value("account_status", 1) == 2) {
                continue;
            }
            Json driver = {{"user_cid", user->cid},
                           {"name", user->name},
                           {"gender", user->gender == "1" ? 1 : 2},
                           {"logurl", user->logoUrl},
                           {"certify_status", 3},
                           {"cartypename", user->driver.value("cartypename", "")}};
            if (user->profile.contains("living_point") && user->profile["living_point"].is_object()) {
                driver["driver_start_point"] = user->profile["living_point"];
            }
            drivers.push_back(std::move(driver));
        }
    }
    Json list = Json::array();
    // Paging comes after the filter, so "total_count" covers the drivers that fit and not only
    // this page. Page 2 of size 10 starts at index 10 and stops before 20; a page past the end
    // gives an empty list.
    const auto first = static_cast<std::size_t>((page.page - 1) * page.size);
    for (std::size_t i = first; i < drivers.size() && i < first + static_cast<std::size_t>(page.size); ++i) list.push_back(drivers[i]);
    return Reply::ok("成功", {{"drivers", list}, {"total_count", drivers.size()}});
}

}  // namespace

void registerTripOrderRoutes(ServerContext& ctx) {
    ctx.router.add("V3/BookingPassenger/getCancelReasonList", Access::User, [&ctx](ApiRequest& r) { return getCancelReasonList(ctx, r); });
    ctx.router.add("V3/BookingPassenger/cancelBookingRideOrder", Access::User, [&ctx](ApiRequest& r) { return cancelOrder(ctx, r, false); });
    ctx.router.add("V3/BookingPassenger/cancelBookingInterCityRideOrder", Access::User,
                   [&ctx](ApiRequest& r) { return cancelOrder(ctx, r, true); });
    ctx.router.add("/BookingPassenger/getRideDrivers", Access::User, [&ctx](ApiRequest& r) { return getRideDrivers(ctx, r); });
    ctx.router.add("/BookingPassenger/confirmGettingOn", Access::User, [&ctx](ApiRequest& r) { return confirmGettingOn(ctx, r); });
}

}  // namespace simserver
