/*
 * Lets a certified driver publish planned routes, and lets users list their own, cancel them or
 * attach a voice note. addRoute checks the raw parameters and stores two forms side by side: a
 * structured record for display and the untouched texts under "params". routeRecord turns a stored
 * row into what a list shows, without "params", while routeFields goes the other way and prefers
 * those texts. Cancelling and the voice note both load the route through ownRoute, change the row
 * and write it back with updateRoute.
 */
#include "tools/simserver/route/RouteModule.h"

#include <cmath>

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/Requester.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/media/MediaModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// The parameters of "/Route/addRoute" kept with the route as they came.
const char* const kRouteParamKeys[] = {"route_type",         "initiator_comment",  "plan_start_time", "plan_return_time",
                                       "start_longitude",    "start_latitude",     "start_address",   "start_long_address",
                                       "start_baidu_city_id", "end_longitude",     "end_latitude",    "end_address",
                                       "end_long_address",   "end_baidu_city_id"};

// Accepts a text only when strtod consumes it whole: "12.5" passes, "12.5x" stops at the x and is
// refused. Empty text needs its own test, because strtod then leaves `end` on the terminator as if
// all had been read. The finite test refuses "nan", which would slip through the comparison with
// the limit. The limit itself is allowed.
std::optional<double> routeCoordinate(const std::string& text, double limit) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v) || std::fabs(v) > limit) return std::nullopt;
    return v;
}

bool isPublishableType(long long type) {
    return type == kRouteTypeSameCity || type == kRouteTypeIntercity || type == kRouteTypeTourism;
}

// One end of the route as MapPointEntity reads it.
Json routePoint(ServerContext& ctx, const ApiRequest& r, const std::string& end, long long cityId) {
    // Starts with the bare id and is replaced by the world's whole city record when one matches.
    // An id of 0 stands for no city given and is not looked up; an unknown id is kept as it came.
    Json city = {{"baidu_city_id", cityId}};
    for (const Json& c : ctx.world.cities()) {
        if (cityId != 0 && c.value("baidu_city_id", 0LL) == cityId) {
            city = c;
            break;
        }
    }
    // The coordinates stay the texts the client sent; addRoute has already checked that they are
    // numbers in range.
    return {{"longitude", r.param(end + "_longitude")},
            {"latitude", r.param(end + "_latitude")},
            {"short_address", r.param(end + "_address")},
            {"long_address", r.param(end + "_long_address")},
            {"city", city}};
}

Reply addRoute(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    for (const char* key : {"route_type", "plan_start_time", "start_longitude", "start_latitude", "end_longitude", "end_latitude"}) {
        if (!r.has(key)) return Reply::fail(kCodeMissingParameter, std::string("缺少参数") + key);
    }
    // Comes after the missing-parameter test and before the values are judged, so an uncertified
    // driver learns of the certification first and not of a bad time or place.
    if (r.user->driver.value("allVerified", 0) != 3) return Reply::fail(kCodeDriverNotCertified, "您还未完成车主认证，无法公开行程哦");
    auto type = parseInteger(r.param("route_type"));
    if (!type || !isPublishableType(*type)) return Reply::fail(kCodeBadValue, "路线类型无效");
    // The parsed time goes to addRoute as the row's planStart, which "timeout" and liveRoutes work
    // with; the record keeps the text.
    auto start = Clock::parseCompactTime(r.param("plan_start_time"));
    if (!start) return Reply::fail(kCodeBadValue, "出发时间无效");
    // The return time is optional, but one that is given must be readable.
    if (r.has("plan_return_time") && !Clock::parseCompactTime(r.param("plan_return_time"))) {
        return Reply::fail(kCodeBadValue, "返程时间无效");
    }
    for (const char* end : {"start", "end"}) {
        const std::string e = end;
        if (!routeCoordinate(r.param(e + "_latitude"), 90) || !routeCoordinate(r.param(e + "_longitude"), 180)) {
            return Reply::fail(kCodeBadValue, "位置无效");
        }
    }
    long long cityIds[2] = {0, 0};
    // Both city ids are optional: a missing one leaves 0, while a negative or unreadable one
    // refuses the whole request.
    for (int i = 0; i < 2; ++i) {
        const std::string key = i == 0 ? "start_baidu_city_id" : "end_baidu_city_id";
        if (!r.has(key)) continue;
        auto id = parseInteger(r.param(key));
        if (!id || *id < 0) return Reply::fail(kCodeBadValue, "城市无效");
        cityIds[i] = *id;
    }
    // Only parameters that were sent are kept, so routeFields can tell an absent one from an empty
    // one.
    Json params = Json::object();
    for (const char* key : kRouteParamKeys) {
        if (r.has(key)) params[key] = r.param(key);
    }
    Json record = {{"route_type", *type},
                   {"create_time", Clock::compactTime(ctx.clock.now())},
                   {"plan_start_time", r.param("plan_start_time")},
                   {"start_point", routePoint(ctx, r, "start", cityIds[0])},
                   {"end_point", routePoint(ctx, r, "end", cityIds[1])},
                   {"params", params}};
    if (r.has("plan_return_time")) record["plan_return_time"] = r.param("plan_return_time");
    if (r.has("initiator_comment")) record["initiator_comment"] = r.param("initiator_comment");
    const std::int64_t id = ctx.world.addRoute(r.user->id, static_cast<int>(*type), *start, record);
    // addRoute of the world signals a failed save by the id 0.
    if (id == 0) return Reply::fail(kCodeBadValue, "路线保存失败");
    return Reply::ok("发布成功", {{"route_id", id}});
}

// The user's own route named by "route_id", or a refusal.
std::optional<Reply> ownRoute(ServerContext& ctx, const ApiRequest& r, RouteRow& route) {
    if (auto refused = refuseOtherUser(r)) return refused;
    if (!r.has("route_id")) return Reply::fail(kCodeMissingParameter, "缺少参数route_id");
    auto id = parseInteger(r.param("route_id"));
    if (!id) return Reply::fail(kCodeBadValue, "route_id无效");
    auto found = ctx.world.route(*id);
    if (!found) return Reply::fail(kCodeBadValue, "路线不存在");
    if (found->userId != r.user->id) return Reply::fail(kCodeForbidden, "无权操作该路线");
    // `route` is filled only on success; after a refusal the caller must not use it.
    route = std::move(*found);
    return std::nullopt;
}

Reply getRouteList(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    Page page;
    if (auto refused = readPage(r, page)) return *refused;
    const std::vector<RouteRow> routes = ctx.world.routesOf(r.user->id);
    Json list = Json::array();
    // Only the routes of the asked page are turned into records, while "total_count" covers the
    // full list. Page 3 of size 20 starts at index 40; beyond the end the list is empty.
    const auto first = static_cast<std::size_t>((page.page - 1) * page.size);
    for (std::size_t i = first; i < routes.size() && i < first + static_cast<std::size_t>(page.size); ++i) {
        list.push_back(routeRecord(ctx, routes[i]));
    }
    return Reply::ok("成功", {{"list", list}, {"total_count", routes.size()}});
}

Reply cancelRoute(ServerContext& ctx, ApiRequest& r) {
    RouteRow route;
    if (auto refused = ownRoute(ctx, r, route)) return *refused;
    if (r.has("auto") && !parseInteger(r.param("auto"))) return Reply::fail(kCodeBadValue, "auto无效");
    // The route is marked and stored again, not deleted here, and routeFields reports the mark as
    // "1".
    route.cancelled = true;
    if (!ctx.world.updateRoute(route)) return Reply::fail(kCodeBadValue, "路线保存失败");
    return Reply::ok("已取消", {{"route_id", route.id}});
}

Reply setRouteVoiceMessage(ServerContext& ctx, ApiRequest& r) {
    RouteRow route;
    if (auto refused = ownRoute(ctx, r, route)) return *refused;
    // Only a note this user uploaded goes with the route.
    OwnVoice voice = ownVoiceNote(ctx, r);
    if (!voice.note) return voice.refusal;
    // Takes the place of an earlier note, so a route holds one at a time. The note's url is stored
    // as ownVoiceNote gave it and is completed only when routeRecord shows it.
    route.record["voice_msg"] = *voice.note;
    if (!ctx.world.updateRoute(route)) return Reply::fail(kCodeBadValue, "路线保存失败");
    return Reply::ok("设置成功", {{"route_id", route.id}});
}

}  // namespace

// Works on a copy, so dropping "params" and rewriting the url do not touch the stored row. The id
// and type of the row overwrite whatever the record says.
Json routeRecord(ServerContext& ctx, const RouteRow& route) {
    Json record = route.record;
    record.erase("params");
    record["id"] = route.id;
    record["route_type"] = route.routeType;
    const double left = route.planStart - ctx.clock.now();
    // Rounded up so that a route still ahead does not show 0: with 89.2 seconds left it says 90,
    // with 0.2 it says 1. Once the start is reached it stays at 0 and does not go negative.
    record["timeout"] = left > 0 ? static_cast<long long>(std::ceil(left)) : 0LL;
    if (record.contains("voice_msg") && record["voice_msg"].is_object()) {
        record["voice_msg"]["url"] = ctx.world.absoluteUrl(record["voice_msg"].value("url", ""));
    }
    return record;
}

std::vector<RouteRow> liveRoutes(ServerContext& ctx, std::int64_t userId) {
    std::vector<RouteRow> live;
    const double now = ctx.clock.now();
    for (RouteRow& route : ctx.world.routesOf(userId)) {
        // A route starting exactly now is no longer live, in step with the "timeout" of 0 in
        // routeRecord.
        if (route.planStart > now) live.push_back(std::move(route));
    }
    return live;
}

// Gives the route back in the form of request parameters. The sent texts come first and gaps are
// filled from the row or the record, with the numeric type turned into text to match.
Json routeFields(const RouteRow& route) {
    Json fields = Json::object();
    if (route.record.contains("params") && route.record["params"].is_object()) fields = route.record["params"];
    // Routes of a scenario carry their record only.
    if (!fields.contains("route_type")) fields["route_type"] = std::to_string(route.routeType);
    if (!fields.contains("plan_start_time")) fields["plan_start_time"] = route.record.value("plan_start_time", "");
    // The url goes out as stored, unlike in routeRecord, which makes it absolute.
    if (route.record.contains("voice_msg")) fields["voice_url"] = route.record["voice_msg"].value("url", "");
    fields["cancelled"] = route.cancelled ? "1" : "0";
    return fields;
}

// The handlers hold `ctx` by reference, so it must live as long as the router may call them. They
// also read r.user without a null test and rely on Access::User for it.
void registerRouteRoutes(ServerContext& ctx) {
    ctx.router.add("/Route/addRoute", Access::User, [&ctx](ApiRequest& r) { return addRoute(ctx, r); });
    ctx.router.add("/Route/getRouteList", Access::User, [&ctx](ApiRequest& r) { return getRouteList(ctx, r); });
    ctx.router.add("/Route/cancelRoute", Access::User, [&ctx](ApiRequest& r) { return cancelRoute(ctx, r); });
    ctx.router.add("/Route/setVoiceMessage", Access::User, [&ctx](ApiRequest& r) { return setRouteVoiceMessage(ctx, r); });
}

}  // namespace simserver
