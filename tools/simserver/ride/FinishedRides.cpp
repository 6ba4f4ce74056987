/*
 * Serves what comes after a boarded ride: waiving its fare, the extra keys of the order detail,
 * and a small guide page. Waiving runs in two stages under one database lock: the ride move marks
 * the ride as waived, and the ledger entries follow once that move has really changed it. The
 * detail keys are computed from the ride row, the reviews table and the clock on each call, and
 * freeRideState gives both the detail and the waiver the same view of the state.
 */
#include "tools/simserver/ride/FinishedRides.h"

#include <httplib.h>

#include <string>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/Requester.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/payment/PaymentWorld.h"
#include "tools/simserver/ride/RideItems.h"
#include "tools/simserver/ride/RideModule.h"
#include "tools/simserver/ride/RideStates.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

constexpr int kFreeRideOffered = 1;
constexpr int kFreeRideWaived = 2;

// Outside "onride" the stored value is ignored and 0 returned; a boarded ride whose record keeps
// no state counts as offered.
int freeRideState(const RideRow& ride) {
    if (ride.status() != "onride") return 0;
    return static_cast<int>(recordNumber(ride.record, "free_ride_state", kFreeRideOffered));
}

// The ride's reviews in one direction as the detail lists them, newest first.
Json reviewList(ServerContext& ctx, std::int64_t rideId, const char* direction, bool ofDriver) {
    // A failed query gives an empty list, just like a ride without reviews. The id breaks ties
    // between reviews created at the same time, which keeps the order stable.
    Json list = Json::array();
    auto rows = ctx.world.database().query(
        "SELECT id, score, content, one2one, ontime, clean, created FROM reviews WHERE ride_id = ? AND direction = ? ORDER BY created DESC, id DESC",
        {rideId, std::string(direction)});
    for (const DbRow& row : rows.value_or(std::vector<DbRow>{})) {
        Json review = {{"id", row.integer("id")},
                       {"ride_id", rideId},
                       {"score", row.integer("score")},
                       {"content", row.text("content")},
                       {"create_time", Clock::compactTime(row.real("created"))}};
        if (ofDriver) {
            review["one2one"] = row.integer("one2one");
            review["ontime"] = row.integer("ontime");
            review["clean"] = row.integer("clean");
        }
        list.push_back(std::move(review));
    }
    return list;
}

// What the passenger paid for the ride: the paid order's money and balance parts, else (a
// ride paid outside an order) its price.
std::int64_t paidCents(ServerContext& ctx, const RideRow& ride) {
    auto paid = payment::openOrPaidOrder(ctx.world, ride.id);
    // The lookup may also return an order that is still open; its amounts are not yet paid, so the
    // ride's price is used then.
    if (paid && paid->state == "paid") return paid->balance + paid->money;
    return payment::rideCents(ride.record.value("price", Json(0)));
}

// Cancels the net income of this ride and reuses the arrival time found on its entries. The
// opposite entry has the same kind and ride id, so it enters the sum as well: after 4500 and -4500
// the sum is 0, and another call would add nothing.
void takeBackIncome(ServerContext& ctx, const RideRow& ride) {
    std::int64_t income = 0;
    std::optional<double> arrives;
    for (const payment::LedgerEntry& e : payment::entries(ctx.world, ride.driverId)) {
        if (e.kind != "income" || e.rideId != ride.id) continue;
        income += e.cents;
        if (!arrives) arrives = e.arrives;
    }
    if (income != 0) payment::addEntry(ctx.world, ride.driverId, "income", -income, ride.id, arrives, "免单");
}

Reply freeRide(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    auto id = parseInteger(r.param("ride_id"));
    if (!id) return Reply::fail(kCodeBadValue, "订单不存在");
    auto guard = ctx.world.database().lock();
    auto ride = loadRide(ctx.world, *id);
    if (!ride) return Reply::fail(kCodeBadValue, "订单不存在");
    // A driverId of 0 means no driver has the ride, so it is refused before the comparison with
    // the caller.
    if (ride->driverId == 0 || ride->driverId != r.user->id) return Reply::fail(kCodeForbidden, "无权操作该订单");
    // The state is tested inside the move, on the row handed to it, rather than on the copy loaded
    // above.
    auto check = [](const RideRow& now) -> std::optional<Reply> {
        if (freeRideState(now) != kFreeRideOffered) return Reply::fail(kCodeBadValue, kFreeRideRefused);
        return std::nullopt;
    };
    const RideMoveResult result = applyRideMoveEditing(ctx, "free_ride", *id, *r.user, check,
                                                       [](RideRow& after) { after.record["free_ride_state"] = kFreeRideWaived; });
    // Money moves only past this line. A move that changed nothing but still answers kCodeOk is
    // turned into a refusal, so a repeated request neither reports success nor refunds again.
    if (!result.changed) return result.reply.code == kCodeOk ? Reply::fail(kCodeBadValue, kFreeRideRefused) : result.reply;
    const std::int64_t cents = paidCents(ctx, *ride);
    if (cents > 0) payment::addEntry(ctx.world, ride->passengerId, "refund", cents, ride->id, std::nullopt, "免单");
    takeBackIncome(ctx, *ride);
    return Reply::ok("免单成功");
}

}  // namespace

// Reads from the ride row and writes to the outgoing record, so erasing onride_at removes it from
// the answer and not from the stored ride. The priceText is taken from the list item, which keeps
// detail and list wording the same.
void addFinishedRideKeys(ServerContext& ctx, const RideRow& ride, Json& record) {
    record["driver_review_list"] = reviewList(ctx, ride.id, "p2d", true);
    record["passenger_review_list"] = reviewList(ctx, ride.id, "d2p", false);
    record["reviewClosed"] = rideReviewClosed(ride, ctx.clock.now()) ? 1 : 0;
    record["free_ride_state"] = freeRideState(ride);
    record["shared_lucky_state"] = static_cast<int>(recordNumber(ride.record, "shared_lucky_state"));
    record["shared_lucky_money"] = recordText(ride.record, "shared_lucky_money");
    record["priceText"] = rideListItem(ctx, ride).value("priceText", "");
    record["fate_score"] = 0;
    record["fate_url"] = "";
    record.erase("onride_at");
}

void registerFinishedRideRoutes(ServerContext& ctx) {
    ctx.router.add("/BookingDriver/freeRide", Access::User, [&ctx](ApiRequest& r) { return freeRide(ctx, r); });
}

void serveReplyGuide(ServerContext& ctx, httplib::Server& server) {
    // This page sits directly on the HTTP server and not on the router with its Access::User, so
    // it checks the session itself: the token must belong to a user and user_cid must be that
    // user's.
    server.Get("/H5/Share/replyGuide", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = ctx.world.userForToken(req.get_param_value("token"));
        if (!user || user->cid != req.get_param_value("user_cid")) {
            res.status = 403;
            res.set_content("<html><body><p>请先登录</p></body></html>", "text/html; charset=utf-8");
            return;
        }
        res.set_content(
            "<html><head><meta charset=\"utf-8\"><title>如何提高订单达成率</title></head><body><h3>如何提高订单达成率</h3>"
            "<p>1. 及时抢单：新订单推送后尽快查看并抢单。</p><p>2. 准时到达：按约定时间到达上车地点。</p>"
            "<p>3. 保持沟通：接单后主动联系乘客，确认上车地点。</p></body></html>",
            "text/html; charset=utf-8");
    });
}

}  // namespace simserver
