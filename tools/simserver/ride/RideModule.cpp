#include "tools/simserver/ride/RideModule.h"

#include <algorithm>

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/Requester.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/ride/FinishedRides.h"
#include "tools/simserver/ride/RideDetail.h"
#include "tools/simserver/ride/RideItems.h"
#include "tools/simserver/ride/RideStates.h"
#include "tools/simserver/ride/TripOrders.h"
#include "tools/simserver/ratings/Violations.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

Reply getSimpeRideInfo(ServerContext& ctx, ApiRequest& r) {
    auto id = parseInteger(r.param("ride_id"));
    if (!id) return Reply::fail(kCodeMissingParameter, "缺少参数ride_id");
    std::int64_t passenger = 0, driverId = 0;
    auto ride = ctx.world.ride(*id, &passenger, &driverId);
    if (!ride) return Reply::fail(kCodeBadValue, "订单不存在");
    if (r.user->id != passenger && r.user->id != driverId) return Reply::fail(kCodeForbidden, "无权查看该订单");
    auto driver = ctx.world.userById(driverId);
    if (!driver) return Reply::fail(kCodeBadValue, "订单还没有车主");
    const std::string message = ride->value("rideMessage", driver->name + "已接单，请尽快支付");
    return Reply::ok("成功", {{"rideInfo", {{"driver_user_info", ctx.world.userSimpleRecord(*driver, r.user->id)},
                                            {"rideMessage", message}}}});
}

// Keys of a scenario's ride that are the server's own, not the record's.
const char* const kRideWorldKeys[] = {"passenger", "driver", "rideMessage"};

Json rideItem(ServerContext& ctx, const DbRow& row, const User& viewer) {
    Json stored = Json::parse(row.text("record"), nullptr, false);
    if (!stored.is_object()) stored = Json::object();
    Json item = {{"id", row.integer("id")}, {"type", 3}, {"status", "new"}, {"person_num", 1}, {"price", 0}};
    for (const auto& [key, value] : stored.items()) {
        if (std::find(std::begin(kRideWorldKeys), std::end(kRideWorldKeys), key) == std::end(kRideWorldKeys)) item[key] = value;
    }
    item["id"] = row.integer("id");
    if (auto passenger = ctx.world.userById(row.integer("passenger_id"))) {
        item["passenger_user_info"] = ctx.world.userSimpleRecord(*passenger, viewer.id);
    }
    // The driver shows once the order is taken.
    if (item.value("status", "new") != "new") {
        if (auto driver = ctx.world.userById(row.integer("driver_id"))) item["driver_user_info"] = ctx.world.userSimpleRecord(*driver, viewer.id);
    }
    return item;
}

// The rides a blocked driver's violation names, newest start first: what the appeal picks from.
std::vector<Json> violationRideList(ServerContext& ctx, const User& driver) {
    std::vector<RideRow> rides;
    for (std::int64_t id : violationRides(driver)) {
        if (auto ride = loadRide(ctx.world, id); ride && ride->driverId == driver.id) rides.push_back(*ride);
    }
    std::stable_sort(rides.begin(), rides.end(), [](const RideRow& a, const RideRow& b) {
        return recordText(a.record, "plan_start_time") > recordText(b.record, "plan_start_time");
    });
    std::vector<Json> items;
    for (const RideRow& ride : rides) items.push_back(rideListItem(ctx, ride));
    return items;
}

Reply rideListReply(ServerContext& ctx, ApiRequest& r, const char* filter) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    Page page;
    if (auto refused = readPage(r, page)) return *refused;
    const bool violations = std::string(filter) == "in_pregress" && r.param("filter_by") == "driver_complaint";
    if (r.param("filter_by") != filter && !violations) return Reply::fail(kCodeBadValue, "filter_by无效");
    const std::vector<Json> all = violations ? violationRideList(ctx, *r.user) : rideList(ctx, *r.user, filter);
    Json list = Json::array();
    const auto first = static_cast<std::size_t>((page.page - 1) * page.size);
    for (std::size_t i = first; i < all.size() && i < first + static_cast<std::size_t>(page.size); ++i) list.push_back(all[i]);
    return Reply::ok("成功", {{"list", list}, {"total_count", all.size()}});
}

}  // namespace

std::vector<Json> rideList(ServerContext& ctx, const User& user, const std::string& filter) {
    expireRides(ctx);
    std::vector<std::string> statuses;
    const char* column = nullptr;
    if (filter == "todo") {
        statuses = {"new", "replied", "paid", "onride"};
        column = "passenger_id";
    } else if (filter == "in_pregress") {
        statuses = {"replied", "paid", "onride"};
        column = "driver_id";
    } else {
        return {};
    }
    std::vector<Json> items;
    auto rows = ctx.world.database().query(std::string("SELECT * FROM rides WHERE ") + column + " = ? ORDER BY id", {user.id});
    if (!rows) return items;
    for (const DbRow& row : *rows) {
        Json item = rideItem(ctx, row, user);
        if (std::find(statuses.begin(), statuses.end(), item.value("status", "")) == statuses.end()) continue;
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(), [](const Json& a, const Json& b) {
        return a.value("plan_start_time", "") < b.value("plan_start_time", "");
    });
    return items;
}

void registerRideRoutes(ServerContext& ctx) {
    ctx.router.add("/BookingPassenger/getSimpeRideInfo", Access::User, [&ctx](ApiRequest& r) { return getSimpeRideInfo(ctx, r); });
    ctx.router.add("/BookingPassenger/getBookingRideList", Access::User, [&ctx](ApiRequest& r) { return rideListReply(ctx, r, "todo"); });
    ctx.router.add("/BookingDriver/getRideOrderList", Access::User, [&ctx](ApiRequest& r) { return rideListReply(ctx, r, "in_pregress"); });
    registerTripOrderRoutes(ctx);
    registerRideDetailRoutes(ctx);
    registerFinishedRideRoutes(ctx);
}

}  // namespace simserver
