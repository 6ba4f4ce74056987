#include "tools/simserver/config/ConfigModule.h"

#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/home/HomeModule.h"
#include "tools/simserver/social/PostStore.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

Json defaultConfigs() {
    return {{"version", kDefaultConfigVersion},
            {"upload_sms_delay", 8000},
            {"multi_ride_enable", 0},
            {"intercity_request_days", 3},
            {"tourism_request_days", 7},
            {"tourism_request_return_days", 3},
            {"pkg_enable", 1},
            {"car_photo_example_url", "{{WEB}}/images/example_car_photo.png"},
            {"car_license_example_url", "{{WEB}}/images/example_car_license.png"},
            {"driver_license_example_url", "{{WEB}}/images/example_driver_license.png"}};
}

Reply dispatch(ServerContext& ctx, ApiRequest&) {
    // The API host as the dispatch endpoint names it: an address and a port, no scheme.
    std::string host = ctx.apiBase;
    if (auto scheme = host.find("://"); scheme != std::string::npos) host.erase(0, scheme + 3);
    return Reply::ok("ok", {{"host", host}});
}

Reply getCommonConfigs(ServerContext& ctx, ApiRequest&) {
    // The example photos' addresses may name the web host ("{{WEB}}").
    Json configs = withWebBase(ctx, ctx.world.setting("common_configs").value_or(defaultConfigs()));
    if (!configs.contains("version")) configs["version"] = kDefaultConfigVersion;
    return Reply::ok("成功", {{"configs", configs}});
}

// "actid", "mobiletype" and "version" are the request check's (201 without one).
Reply getVersion(ServerContext& ctx, ApiRequest&) {
    Json record = {{"version", ctx.secrets.appVersion},
                   {"minversion", "4.0.0"},
                   {"description", ""},
                   // The store's page: the app's URL router keeps web addresses in the app, so the system gets this.
                   {"download", "itms-apps://itunes.apple.com/app/id1102475862"},
                   {"size", "0"}};
    if (auto stored = ctx.world.setting("version_info"); stored && stored->is_object()) {
        for (const auto& [key, value] : stored->items()) record[key] = value;
    }
    return Reply::ok("成功", record);
}

// The lists of texts the client asks for by type; the post report reasons come from the
// scenario ("post_complain_reasons").
Reply getBaseStringList(ServerContext& ctx, ApiRequest& r) {
    if (r.has("user_cid") && r.param("user_cid") != r.user->cid) return Reply::fail(kCodeForbidden, "无权操作");
    const std::string type = r.param("type");
    if (type.empty()) return Reply::fail(kCodeMissingParameter, "缺少参数type");
    if (type != "PostComplainReasons") return Reply::fail(kCodeBadValue, "不支持的类型");
    Json list = Json::array();
    for (const std::string& reason : social::complainReasons(ctx.world)) list.push_back(reason);
    return Reply::ok("成功", {{"list", list}});
}

}  // namespace

void registerConfigRoutes(ServerContext& ctx) {
    auto route = [&ctx](const char* path, Access access, Reply (*handler)(ServerContext&, ApiRequest&)) {
        ctx.router.add(path, access, [&ctx, handler](ApiRequest& r) { return handler(ctx, r); });
    };
    route("/app/api_ips2/", Access::Open, dispatch);
    route("/System/getCommonConfigs", Access::OptionalUser, getCommonConfigs);
    route("/Common/getVersion", Access::OptionalUser, getVersion);
    route("/Common/getBaseStringList", Access::User, getBaseStringList);
}

}  // namespace simserver
