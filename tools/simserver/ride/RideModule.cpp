#include "tools/simserver/ride/RideModule.h"

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"

namespace simserver {

namespace {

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

}  // namespace

void registerRideRoutes(ServerContext& ctx) {
    ctx.router.add("/BookingPassenger/getSimpeRideInfo", Access::User, [&ctx](ApiRequest& r) { return getSimpeRideInfo(ctx, r); });
}

}  // namespace simserver
