/*
 * Serves the order lists of both sides, the short summary of a grabbed order and the driver's
 * hiding of a finished one. A list request passes the user and filter checks, builds the side's
 * complete list and cuts one page out of it. Open and finished lists share one path: expire rides,
 * select by the side's column, filter by status, serialize, add the review keys and sort by
 * planned start. Hiding only marks the record, and the driver's history leaves marked rides out.
 * Registration also adds the routes of the neighbouring ride subsystems.
 */
#include "tools/simserver/ride/RideModule.h"

#include <algorithm>
#include <functional>

#include "tools/simserver/core/Clock.h"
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
    // Only the ride's two parties pass. This comes before the driver lookup, so an outsider is
    // refused without learning whether the ride has a driver.
    if (r.user->id != passenger && r.user->id != driverId) return Reply::fail(kCodeForbidden, "无权查看该订单");
    auto driver = ctx.world.userById(driverId);
    if (!driver) return Reply::fail(kCodeBadValue, "订单还没有车主");
    // A message stored with the ride wins; otherwise one is made from the driver's name.
    const std::string message = ride->value("rideMessage", driver->name + "已接单，请尽快支付");
    return Reply::ok("成功", {{"rideInfo", {{"driver_user_info", ctx.world.userSimpleRecord(*driver, r.user->id)},
                                            {"rideMessage", message}}}});
}

// The rides a blocked driver's violation names, newest start first: what the appeal picks from.
std::vector<Json> violationRideList(ServerContext& ctx, const User& driver) {
    std::vector<RideRow> rides;
    for (std::int64_t id : violationRides(driver)) {
        // Ids that no longer load, or whose ride belongs to another driver, are dropped without an
        // error.
        if (auto ride = loadRide(ctx.world, id); ride && ride->driverId == driver.id) rides.push_back(*ride);
    }
    // Start times are compared as texts, which gives time order as long as they share one
    // fixed-width, year-first form. Rides without a start come last, and equal starts keep the
    // order of the violation's ids.
    std::stable_sort(rides.begin(), rides.end(), [](const RideRow& a, const RideRow& b) {
        return recordText(a.record, "plan_start_time") > recordText(b.record, "plan_start_time");
    });
    std::vector<Json> items;
    for (const RideRow& ride : rides) items.push_back(rideListItem(ctx, ride));
    return items;
}

// The filters each side's list path takes; "driver_complaint" is the appeal's pick.
bool rideListFilterTaken(RideListSide side, const std::string& filter) {
    if (filter == "history") return true;
    return side == RideListSide::Passenger ? filter == "todo" : filter == "in_pregress" || filter == "driver_complaint";
}

Reply rideListReply(ServerContext& ctx, ApiRequest& r, RideListSide side) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    Page page;
    if (auto refused = readPage(r, page)) return *refused;
    const std::string filter = r.param("filter_by");
    if (!rideListFilterTaken(side, filter)) return Reply::fail(kCodeBadValue, "filter_by无效");
    // Finished rides read from the latest back unless asked otherwise; open ones from the next.
    const std::string order = r.param("order_by");
    // Any other non-empty order, such as "time_asc", means earliest first, even for the history.
    const bool newestFirst = order == "time_desc" || (order.empty() && filter == "history");
    // The complete list is built before paging because "total_count" covers all pages. The
    // appeal's list has its own fixed order and ignores "order_by".
    const std::vector<Json> all = filter == "driver_complaint" ? violationRideList(ctx, *r.user)
                                  : filter == "history"        ? rideHistory(ctx, *r.user, side, newestFirst)
                                                               : rideList(ctx, *r.user, filter, newestFirst);
    Json list = Json::array();
    // Page 2 of size 10 starts at index 10 and ends before 20; a page past the end gives an empty
    // list with the same total. The page number must be at least 1, since the offset becomes
    // unsigned here.
    const auto first = static_cast<std::size_t>((page.page - 1) * page.size);
    for (std::size_t i = first; i < all.size() && i < first + static_cast<std::size_t>(page.size); ++i) list.push_back(all[i]);
    return Reply::ok("成功", {{"list", list}, {"total_count", all.size()}});
}

// "/BookingDriver/hideBookingRide": the driver's own finished or cancelled ride leaves the
// driver's lists; the passenger's stay as they were.
Reply hideBookingRide(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    auto id = parseInteger(r.param("ride_id"));
    if (!id) return Reply::fail(kCodeMissingParameter, "缺少参数ride_id");
    // Held from the load to the store, so the driver and status checked below are still those of
    // the record being written.
    auto guard = ctx.world.database().lock();
    auto ride = loadRide(ctx.world, *id);
    if (!ride) return Reply::fail(kCodeBadValue, "订单不存在");
    if (ride->driverId != r.user->id) return Reply::fail(kCodeForbidden, "无权操作该订单");
    if (!rideStatusFinished(ride->status())) return Reply::fail(kCodeBadValue, "进行中的订单不能删除");
    // The ride itself stays in place; rideHistory looks at this mark for the driver's side only.
    ride->record["hidden_by_driver"] = 1;
    if (!storeRide(ctx.world, *ride)) return Reply::fail(500, "服务器繁忙");
    return Reply::ok("删除成功");
}

}  // namespace

// "onride" counts as finished here although the trip is still under way: the open lists take
// nothing past "paid", so a boarded ride shows in the history.
bool rideStatusFinished(const std::string& status) { return status == "onride" || status == "offride" || status == "cancelled"; }

namespace {

// The list rows of the rides in one column of the user, by status, ordered by planned start.
std::vector<Json> rideRows(ServerContext& ctx, const User& user, const char* column, const std::function<bool(const RideRow&)>& keep,
                           bool newestFirst) {
    // Runs before the query so that the status filter sees rides that have just expired in their
    // new status.
    expireRides(ctx);
    std::vector<Json> items;
    // The column name is joined into the statement as it stands, so it must be a constant of this
    // code; the callers pass "passenger_id" or "driver_id". Ordering by id decides between equal
    // starts, because the sort below is stable.
    auto rows = ctx.world.database().query(std::string("SELECT id FROM rides WHERE ") + column + " = ? ORDER BY id", {user.id});
    if (!rows) return items;
    for (const DbRow& row : *rows) {
        auto ride = loadRide(ctx.world, row.integer("id"));
        if (!ride || !keep(*ride)) continue;
        Json item = rideListItem(ctx, *ride);
        addRideReviewKeys(ctx, *ride, item);
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(), [newestFirst](const Json& a, const Json& b) {
        // A ride without a start compares as an empty text: first in an earliest-first list, last
        // in a newest-first one.
        const std::string x = a.value("plan_start_time", ""), y = b.value("plan_start_time", "");
        return newestFirst ? x > y : x < y;
    });
    return items;
}

}  // namespace

std::vector<Json> rideList(ServerContext& ctx, const User& user, const std::string& filter, bool newestFirst) {
    const bool todo = filter == "todo";
    if (!todo && filter != "in_pregress") return {};
    // Only the passenger's list includes "new": before a grab the ride has no driver whose list it
    // could be in.
    const std::vector<std::string> statuses = todo ? std::vector<std::string>{"new", "replied", "paid"} : std::vector<std::string>{"replied", "paid"};
    return rideRows(ctx, user, todo ? "passenger_id" : "driver_id", [&](const RideRow& ride) {
        return std::find(statuses.begin(), statuses.end(), ride.status()) != statuses.end();
    }, newestFirst);
}

std::vector<Json> rideHistory(ServerContext& ctx, const User& user, RideListSide side, bool newestFirst) {
    const bool driver = side == RideListSide::Driver;
    return rideRows(ctx, user, driver ? "driver_id" : "passenger_id", [driver](const RideRow& ride) {
        if (!rideStatusFinished(ride.status())) return false;
        return !(driver && recordNumber(ride.record, "hidden_by_driver", 0) != 0);
    }, newestFirst);
}

void addRideReviewKeys(ServerContext& ctx, const RideRow& ride, Json& item) {
    // Reset first, so the values come from the reviews table and not from keys copied out of the
    // record. If the query fails they stay 0.
    item["driver_be_reviewed"] = 0;
    item["passenger_be_reviewed"] = 0;
    item["as_driver_review_score"] = 0;
    item["as_passenger_review_score"] = 0;
    if (!item.contains("multi_ride_count")) item["multi_ride_count"] = 0;
    if (auto reviews = ctx.world.database().query("SELECT direction, score FROM reviews WHERE ride_id = ?", {ride.id})) {
        for (const DbRow& review : *reviews) {
            // "p2d": the passenger rated the driver.
            const bool aboutDriver = review.text("direction") == "p2d";
            // A "p2d" review with score 5 sets "driver_be_reviewed" to 1 and
            // "as_driver_review_score" to 5; any other direction fills the passenger's pair.
            item[aboutDriver ? "driver_be_reviewed" : "passenger_be_reviewed"] = 1;
            item[aboutDriver ? "as_driver_review_score" : "as_passenger_review_score"] = review.integer("score");
        }
    }
    item["reviewClosed"] = rideReviewClosed(ride, ctx.clock.now()) ? 1 : 0;
}

// A stored mark closes reviews at once, and a ride not yet boarded is open. Otherwise the window
// is 7 * 86400 = 604800 seconds from boarding, closed from exactly that second on.
bool rideReviewClosed(const RideRow& ride, double now) {
    if (recordNumber(ride.record, "reviewClosed", 0) != 0) return true;
    if (!rideBoarded(ride.status())) return false;
    auto boarded = Clock::parseCompactTime(recordText(ride.record, "onride_time"));
    // "onride_at" is used only when "onride_time" is missing or does not parse. With neither,
    // there is nothing to count from and reviews stay open.
    if (!boarded && ride.record.contains("onride_at")) boarded = recordNumber(ride.record, "onride_at");
    return boarded && now >= *boarded + kReviewWindowSeconds;
}

void registerRideRoutes(ServerContext& ctx) {
    ctx.router.add("/BookingPassenger/getSimpeRideInfo", Access::User, [&ctx](ApiRequest& r) { return getSimpeRideInfo(ctx, r); });
    // Both list paths share one handler; the path alone decides the side, and with it the filters
    // and the column.
    ctx.router.add("/BookingPassenger/getBookingRideList", Access::User,
                   [&ctx](ApiRequest& r) { return rideListReply(ctx, r, RideListSide::Passenger); });
    ctx.router.add("/BookingDriver/getRideOrderList", Access::User, [&ctx](ApiRequest& r) { return rideListReply(ctx, r, RideListSide::Driver); });
    ctx.router.add("/BookingDriver/hideBookingRide", Access::User, [&ctx](ApiRequest& r) { return hideBookingRide(ctx, r); });
    registerTripOrderRoutes(ctx);
    registerRideDetailRoutes(ctx);
    registerFinishedRideRoutes(ctx);
}

}  // namespace simserver
