#include "tools/simserver/ride/RideChanges.h"

#include <cmath>

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/ride/RideStates.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// "user_cid", when given, names the session's own user.
std::optional<Reply> rideChangeOtherUser(const ApiRequest& r) {
    if (r.has("user_cid") && r.param("user_cid") != r.user->cid) return Reply::fail(kCodeForbidden, "无权操作");
    return std::nullopt;
}

Reply bidRide(ServerContext& ctx, ApiRequest& r, bool intercity) {
    if (auto refused = rideChangeOtherUser(r)) return *refused;
    auto id = parseInteger(r.param("ride_id"));
    if (!r.has("ride_id")) return Reply::fail(kCodeMissingParameter, "缺少参数ride_id");
    if (!id) return Reply::fail(kCodeBadValue, "ride_id无效");
    return grabRide(ctx, *id, *r.user, intercity).reply;
}

Reply updateBookingRide(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = rideChangeOtherUser(r)) return *refused;
    if (!r.has("ride_id")) return Reply::fail(kCodeMissingParameter, "缺少参数ride_id");
    auto id = parseInteger(r.param("ride_id"));
    if (!id) return Reply::fail(kCodeBadValue, "ride_id无效");
    auto guard = ctx.world.database().lock();
    auto ride = loadRide(ctx.world, *id);
    if (!ride) return Reply::fail(kCodeBadValue, "订单不存在");
    if (ride->passengerId != r.user->id) return Reply::fail(kCodeForbidden, "无权修改该订单");
    if (!r.has("multi_ride")) return Reply::fail(kCodeMissingParameter, "缺少参数multi_ride");
    if (r.param("multi_ride") != "1") return Reply::fail(kCodeBadValue, "multi_ride无效");
    const std::int64_t type = ride->type();
    if (type != 1 && type != 2 && type != 3) return Reply::fail(kCodeBadValue, "只有市内订单可以1+1");
    if (ride->status() != "new") return Reply::fail(kCodeBadValue, "订单状态已变化");
    const double price = recordNumber(ride->record, "price", 0);
    ride->record["mride_price_info"] = multiRidePrices(price);
    if (!storeRide(ctx.world, *ride)) return Reply::fail(kCodeBadValue, "订单无法保存");
    return Reply::ok("成功", {{"ride_id", ride->id}, {"mride_price_info", ride->record["mride_price_info"]}});
}

}  // namespace

Json multiRidePrices(double price) {
    const double mride = std::round(price * kMultiRidePriceShare * 100) / 100;
    return {{"mride_price", mride}, {"mride_save_price", std::round((price - mride) * 100) / 100}};
}

void registerRideChangeRoutes(ServerContext& ctx) {
    ctx.router.add("/BookingDriver/bidBookingRide", Access::User, [&ctx](ApiRequest& r) { return bidRide(ctx, r, false); });
    ctx.router.add("/BookingDriver/bidBookingInterCityRide", Access::User, [&ctx](ApiRequest& r) { return bidRide(ctx, r, true); });
    ctx.router.add("/BookingPassenger/updateBookingRide", Access::User, [&ctx](ApiRequest& r) { return updateBookingRide(ctx, r); });
}

}  // namespace simserver
