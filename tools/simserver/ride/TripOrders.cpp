#include "tools/simserver/ride/TripOrders.h"

#include <cmath>
#include <optional>
#include <string>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/Requester.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/push/PushModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

Reply tripRefuse(const std::string& message) { return Reply::fail(kCodeBadValue, message); }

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
    auto ride = ctx.world.ride(order.id, &order.passenger, &order.driver);
    if (!ride) return tripRefuse("订单不存在");
    if (order.passenger != r.user->id) return Reply::fail(kCodeForbidden, "无权操作该订单");
    order.ride = *ride;
    return std::nullopt;
}

std::string statusOf(const Json& ride) { return ride.value("status", "new"); }

void pushDriver(ServerContext& ctx, const OwnOrder& order, int type, const std::string& content) {
    if (order.driver == 0) return;
    sendPush(ctx, order.driver, "message",
             {{"content", content}, {"extras", {{"pushInfoType", type}, {"pushId", std::to_string(order.id)}}}});
}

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
        if (!ride.is_object() || statusOf(ride) != "cancelled" || !ride.contains("cancel_reason")) continue;
        if (ride.value("cancelled_at", 0.0) >= dayStart) ++count;
    }
    return count;
}

Reply cancelOrder(ServerContext& ctx, ApiRequest& r, bool interCity) {
    OwnOrder order;
    if (auto refused = passengerOrder(ctx, r, order)) return *refused;
    const bool typeFits = (order.ride.value("type", 3) == 7) == interCity;
    if (!typeFits) return tripRefuse("订单类型不符");
    const std::string status = statusOf(order.ride);
    const double now = ctx.clock.now();
    if (status == "new") {
        // Nobody took it yet: cancelled at once, no reason asked.
        order.ride["status"] = "cancelled";
        order.ride["cancelled_at"] = now;
        order.ride["cancel_time"] = Clock::compactTime(now);
        ctx.world.putRide(order.id, order.passenger, order.driver, order.ride);
        return Reply::ok("取消成功");
    }
    if (status != "replied" && status != "paid") return tripRefuse("订单当前状态不能取消");
    const std::string reason = r.param("reason");
    const std::size_t length = utf16Length(reason);
    if (length < 1 || length > 100) return tripRefuse("请选择取消理由");
    if (cancelsToday(ctx, order.passenger) >= kReasonedCancelsPerDay) return tripRefuse("今日取消次数已达上限");
    if (status == "paid") {
        if (auto passenger = ctx.world.userById(order.passenger)) {
            passenger->wallet["balance"] = passenger->wallet.value("balance", 0.0) + order.ride.value("price", 0.0);
            ctx.world.saveUser(*passenger);
        }
    }
    order.ride["status"] = "cancelled";
    order.ride["cancelled_at"] = now;
    order.ride["cancel_time"] = Clock::compactTime(now);
    order.ride["cancel_reason"] = reason;
    ctx.world.putRide(order.id, order.passenger, order.driver, order.ride);
    pushDriver(ctx, order, 107, "乘客已取消订单");
    return Reply::ok("取消成功");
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
    if (auto start = Clock::parseCompactTime(reference); start && now < *start) return tripRefuse("未到出发时间");
    order.ride["status"] = "onride";
    order.ride["onride_at"] = now;
    order.ride["onride_time"] = Clock::compactTime(now);
    ctx.world.putRide(order.id, order.passenger, order.driver, order.ride);
    if (auto driver = ctx.world.userById(order.driver)) {
        driver->wallet["balance"] = driver->wallet.value("balance", 0.0) +
                                    order.ride.value("driver_received_price", order.ride.value("price", 0.0));
        ctx.world.saveUser(*driver);
    }
    pushDriver(ctx, order, 106, "乘客已确认搭乘");
    return Reply::ok("成功");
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
