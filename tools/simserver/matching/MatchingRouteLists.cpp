// The route lists: drivers' searching routes (same-city ones near the caller), the routes going
// the way of a passenger's ride, and the rides fitting a driver's route (with the route).

#include <algorithm>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/matching/MatchingLists.h"
#include "tools/simserver/matching/MatchingRules.h"
#include "tools/simserver/route/RouteModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// Whether a ride of `rideType` from `from` to `to` fits a route of `routeType` between its ends:
// same-city routes take same-city rides with both ends near, intercity ones intercity rides with
// both ends in reach, tourism ones tourism rides ending at the route's scene.
bool rideFitsRoute(int routeType, GeoPoint routeStart, GeoPoint routeEnd, std::int64_t rideType, GeoPoint from, GeoPoint to) {
    switch (routeType) {
    case kRouteTypeSameCity:
        return isSameCityType(rideType) && distanceKm(from, routeStart) <= kSameWayRadiusKm && distanceKm(to, routeEnd) <= kSameWayRadiusKm;
    case kRouteTypeIntercity:
        return rideType == 7 && distanceKm(from, routeStart) <= kIntercityRadiusKm && distanceKm(to, routeEnd) <= kIntercityRadiusKm;
    case kRouteTypeTourism:
        return rideType == 21 && distanceKm(from, routeStart) <= kNearbyRadiusKm && distanceKm(to, routeEnd) <= kSceneRadiusKm;
    default:
        return false;
    }
}

struct RouteEnds {
    GeoPoint start;
    GeoPoint end;
};

std::optional<RouteEnds> routeEnds(const RouteRow& route) {
    auto start = placeOf(route.record.value("start_point", Json()));
    auto end = placeOf(route.record.value("end_point", Json()));
    if (!start || !end) return std::nullopt;
    return RouteEnds{*start, *end};
}

// A route as the driver rows read it: the route record and its driver.
Json routeListItem(ServerContext& ctx, const RouteRow& route) {
    Json item = {{"route_info", routeRecord(ctx, route)}};
    if (auto driver = ctx.world.userById(route.userId)) {
        Json user = listUserRecord(ctx.world, *driver);
        user["img_url"] = user.value("logourl", "");
        user["car_info"] = {{"cartypename", recordText(driver->driver.is_object() ? driver->driver : Json::object(), "cartypename")}};
        item["driver_user_info"] = std::move(user);
    }
    return item;
}

// Other users' routes of the type, not cancelled, departing ahead, earliest first.
std::vector<RouteRow> othersLiveRoutes(ServerContext& ctx, const User& caller, int routeType) {
    std::vector<RouteRow> out;
    auto rows = ctx.world.database().query(
        "SELECT id FROM routes WHERE cancelled = 0 AND user_id != ? AND route_type = ? AND plan_start > ? ORDER BY plan_start, id",
        {caller.id, static_cast<std::int64_t>(routeType), ctx.clock.now()});
    for (const DbRow& row : std::move(rows).value_or(std::vector<DbRow>{})) {
        if (auto route = ctx.world.route(row.integer("id"))) out.push_back(std::move(*route));
    }
    return out;
}

std::optional<int> routeTypeParam(const ApiRequest& r) {
    auto type = parseInteger(r.param("route_type"));
    if (!type || (*type != kRouteTypeSameCity && *type != kRouteTypeIntercity && *type != kRouteTypeTourism)) return std::nullopt;
    return static_cast<int>(*type);
}

// Drivers' searching routes of a type; same-city ones starting near the caller's last position.
Reply searchRouteList(ServerContext& ctx, ApiRequest& r, const ListPage& page) {
    auto type = routeTypeParam(r);
    if (!type) return Reply::fail(kCodeBadValue, "route_type无效");
    std::optional<GeoPoint> here;
    if (*type == kRouteTypeSameCity) {
        here = lastPosition(*r.user);
        if (!here) return listReply({}, page);
    }
    std::vector<Json> items;
    for (const RouteRow& route : othersLiveRoutes(ctx, *r.user, *type)) {
        auto ends = routeEnds(route);
        if (!ends || (here && distanceKm(ends->start, *here) > kNearbyRadiusKm)) continue;
        items.push_back(routeListItem(ctx, route));
    }
    return listReply(items, page);
}

// Other drivers' routes the caller's ride fits.
Reply sameWayRouteList(ServerContext& ctx, ApiRequest& r, const ListPage& page) {
    std::optional<RideRow> mine;
    if (auto refused = callersRide(ctx, r, mine)) return *refused;
    auto from = placeOf(mine->record.value("from_poi", Json()));
    auto to = placeOf(mine->record.value("to_poi", Json()));
    if (!from || !to) return listReply({}, page);
    const int routeType = isSameCityType(mine->type()) ? kRouteTypeSameCity : static_cast<int>(mine->type());
    std::vector<Json> items;
    for (const RouteRow& route : othersLiveRoutes(ctx, *r.user, routeType)) {
        auto ends = routeEnds(route);
        if (ends && rideFitsRoute(routeType, ends->start, ends->end, mine->type(), *from, *to)) items.push_back(routeListItem(ctx, route));
    }
    return listReply(items, page);
}

// The open rides fitting the caller's route, with "route_info"; an intercity list without a
// route lists every open intercity ride.
Reply rideListByRoute(ServerContext& ctx, ApiRequest& r, const ListPage& page) {
    auto type = routeTypeParam(r);
    if (!type) return Reply::fail(kCodeBadValue, "route_type无效");
    std::optional<RouteRow> route;
    std::optional<RouteEnds> ends;
    if (r.has("route_id")) {
        auto id = parseInteger(r.param("route_id"));
        if (!id) return Reply::fail(kCodeBadValue, "route_id无效");
        route = ctx.world.route(*id);
        if (!route) return Reply::fail(kCodeBadValue, "路线不存在");
        if (route->userId != r.user->id) return Reply::fail(kCodeForbidden, "无权查看该路线");
        if (route->routeType != *type) return Reply::fail(kCodeBadValue, "route_type与路线不符");
        ends = routeEnds(*route);
    } else if (*type != kRouteTypeIntercity) {
        return Reply::fail(kCodeMissingParameter, "缺少参数route_id");
    }
    const std::string now = Clock::compactTime(ctx.clock.now());
    std::vector<Json> items;
    for (const RidePlace& place : ridePlaces(ctx, "passenger_id != ? AND status = 'new' ORDER BY plan_start, ride_id", {r.user->id})) {
        if (place.planStart < now || !place.from || !place.to) continue;
        const bool fits = route ? ends && rideFitsRoute(*type, ends->start, ends->end, place.type, *place.from, *place.to) : place.type == 7;
        if (!fits) continue;
        if (auto ride = loadRide(ctx.world, place.id)) items.push_back(rideListItem(ctx, *ride));
    }
    Reply reply = listReply(items, page);
    if (route) reply.data["route_info"] = routeRecord(ctx, *route);
    return reply;
}

// One route as the route page reads it; the driver's full number, which the page dials.
Reply routeInfo(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = matchingCaller(ctx, r)) return *refused;
    auto id = parseInteger(r.param("route_id"));
    if (!id) return Reply::fail(kCodeBadValue, "route_id无效");
    auto route = ctx.world.route(*id);
    if (!route) return Reply::fail(kCodeBadValue, "路线不存在");
    Json info = routeListItem(ctx, *route);
    if (auto driver = ctx.world.userById(route->userId); driver && info.contains("driver_user_info")) {
        info["driver_user_info"]["phone"] = driver->phone;
    }
    return Reply::ok("", {{"info", std::move(info)}});
}

}  // namespace

void registerMatchingRouteListRoutes(ServerContext& ctx) {
    ctx.router.add("/Route/getRouteInfo", Access::User, [&ctx](ApiRequest& r) { return routeInfo(ctx, r); });
    addMatchingList(ctx, "/Route/searchRouteList", searchRouteList);
    addMatchingList(ctx, "/Route/getSameWayRouteList", sameWayRouteList);
    addMatchingList(ctx, "/BookingDriver/getRideListByRoute", rideListByRoute);
}

}  // namespace simserver
