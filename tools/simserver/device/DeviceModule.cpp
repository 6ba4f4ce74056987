#include "tools/simserver/device/DeviceModule.h"

#include "tools/simserver/core/ServerContext.h"

namespace simserver {

namespace {

Reply updateDeviceInfo(ServerContext& ctx, ApiRequest& r) {
    const std::string token = r.param("ios_push_devicetoken");
    const std::string registration = r.param("jpush_push_devicetoken");
    if (token.empty() && registration.empty()) return Reply::fail(kCodeMissingParameter, "缺少设备标识");
    // The device belongs to the session's user; a "user_cid" without a session names nobody.
    std::optional<std::int64_t> owner;
    if (r.user) owner = r.user->id;
    ctx.world.registerDevice(token.empty() ? registration : token, registration, r.param("ios_idfa"), owner);
    return Reply::ok("成功");
}

}  // namespace

void registerDeviceRoutes(ServerContext& ctx) {
    ctx.router.add("/System/updateDeviceInfo", Access::OptionalUser, [&ctx](ApiRequest& r) { return updateDeviceInfo(ctx, r); });
}

}  // namespace simserver
