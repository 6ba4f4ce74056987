/*
 * Turns loosely typed records into checked points and times, and holds the distance rules by which
 * rides, routes and drivers are matched. A list request typically passes matchingCaller first,
 * which also refreshes the caller's stored position, then readListPage; it gathers candidates with
 * ridePlaces, filters them by exact distance and hands the survivors to listReply. Unusable input
 * becomes nullopt in the parsing helpers, while the request checks return a Reply to send back, so
 * for those nullopt means "carry on". Apart from the position saved for the caller, nothing here
 * writes to the world.
 */
#include "tools/simserver/matching/MatchingRules.h"

#include <cmath>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/route/RouteModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// Accepts a JSON number or a text that is a number to its last character: "31.2" gives 31.2, while
// "31.2km" stops strtod at the "k" and gives nullopt. The isfinite test turns away "nan" and
// "inf", which strtod would accept.
std::optional<double> matchingNumber(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Tests for NULL first so that a missing coordinate stays distinct from a real 0.
std::optional<double> matchingColumn(const DbRow& row, const char* name) {
    if (row.isNull(name)) return std::nullopt;
    return row.real(name);
}

}  // namespace

// Haversine formula on a sphere, with the points in degrees. One degree of latitude comes to 6371
// * pi / 180, about 111.2 km.
double distanceKm(GeoPoint a, GeoPoint b) {
    constexpr double kEarthKm = 6371.0;
    const double rad = M_PI / 180;
    const double dLat = (b.lat - a.lat) * rad;
    const double dLon = (b.lon - a.lon) * rad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.lat * rad) * std::cos(b.lat * rad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push the root just above 1 for opposite points, where asin would return NaN;
    // min() holds it at 1.
    return 2 * kEarthKm * std::asin(std::min(1.0, std::sqrt(h)));
}

std::optional<GeoPoint> placeOf(const Json& place) {
    // The keys are checked before use because operator[] on a const JSON object must not be asked
    // for a missing key.
    if (!place.is_object() || !place.contains("latitude") || !place.contains("longitude")) return std::nullopt;
    auto lat = matchingNumber(place["latitude"]);
    auto lon = matchingNumber(place["longitude"]);
    if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180) return std::nullopt;
    return GeoPoint{*lat, *lon};
}

std::optional<double> compactTimeSeconds(const std::string& text) {
    // Exactly 14 digits, so none of the stoi calls below can throw.
    if (text.size() != 14 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    std::tm parts{};
    parts.tm_year = std::stoi(text.substr(0, 4)) - 1900;
    parts.tm_mon = std::stoi(text.substr(4, 2)) - 1;
    parts.tm_mday = std::stoi(text.substr(6, 2));
    parts.tm_hour = std::stoi(text.substr(8, 2));
    parts.tm_min = std::stoi(text.substr(10, 2));
    parts.tm_sec = std::stoi(text.substr(12, 2));
    // timegm normalises its argument in place, so the fields as asked are kept for comparison.
    // "20240230120000" comes back as March 1 and is refused; hour 24 or second 60 fail the same
    // way.
    const std::tm asked = parts;
    const std::time_t utc = timegm(&parts);
    // A date that does not exist (Feb 30) comes back changed.
    if (parts.tm_mday != asked.tm_mday || parts.tm_mon != asked.tm_mon || parts.tm_hour != asked.tm_hour ||
        parts.tm_min != asked.tm_min || parts.tm_sec != asked.tm_sec)
        return std::nullopt;
    // The text is China time but was read as UTC, eight hours too late as a moment:
    // "19700101080000" reads as 28800 and becomes 0.
    return static_cast<double>(utc) - 8 * 3600;
}

// Needs a signed-in request, since r.user is dereferenced. Without "user_cid" the identity check
// passes; an unusable position is ignored rather than refused.
std::optional<Reply> matchingCaller(ServerContext& ctx, ApiRequest& r) {
    if (r.has("user_cid") && r.param("user_cid") != r.user->cid) return Reply::fail(kCodeForbidden, "无权查看他人数据");
    const auto& info = r.clientInfo;
    if (info.is_object() && info.contains("latitude") && info.contains("longitude")) {
        auto place = placeOf(info);
        // Exactly 0,0 is taken as no position, so it does not overwrite the last good one.
        if (place && (place->lat != 0 || place->lon != 0)) {
            // Stored and compared as text with six decimals, so a change too small to alter those
            // digits counts as not moved.
            const std::string lat = std::to_string(place->lat), lon = std::to_string(place->lon);
            // Written only when it moved: a list asked again writes nothing.
            if (lat != r.user->latestLat || lon != r.user->latestLon) {
                User user = *r.user;
                user.latestLat = lat;
                user.latestLon = lon;
                ctx.world.saveUser(user);
                // The request's own user is replaced too, so lastPosition(*r.user) later in the
                // same request sees the new place.
                r.user = user;
            }
        }
    }
    return std::nullopt;
}

std::optional<GeoPoint> lastPosition(const User& user) {
    return placeOf(Json{{"latitude", user.latestLat}, {"longitude", user.latestLon}});
}

// An absent parameter leaves the value already in `page`, so callers pass a ListPage holding the
// defaults.
std::optional<Reply> readListPage(const ApiRequest& r, ListPage& page) {
    if (r.has("page")) {
        auto n = parseInteger(r.param("page"));
        if (!n || *n < 1) return Reply::fail(kCodeBadValue, "page无效");
        page.page = *n;
    }
    if (r.has("page_size")) {
        auto n = parseInteger(r.param("page_size"));
        if (!n) return Reply::fail(kCodeBadValue, "page_size无效");
        // Out of range falls back to the default instead of the nearest limit: 60 gives 20, not
        // 50.
        page.size = *n >= 1 && *n <= kListMaxPageSize ? *n : kListDefaultPageSize;
    }
    return std::nullopt;
}

Reply listReply(const std::vector<Json>& items, const ListPage& page) {
    Json list = Json::array();
    // Page 3 of size 20 starts at index 40; with 45 items it holds indexes 40 to 44. A page past
    // the end gives an empty list, not a refusal.
    const long long first = (page.page - 1) * page.size;
    for (long long i = first; i >= 0 && i < static_cast<long long>(items.size()) && i < first + page.size; ++i)
        list.push_back(items[static_cast<std::size_t>(i)]);
    // "total_count" is the size of the whole list, not of this page.
    Reply reply = Reply::ok("", {{"list", list}, {"total_count", items.size()}});
    return reply;
}

// `where` is pasted into the SQL as it stands, so values belong in `params`; it may end with an
// ORDER BY. A failed query returns an empty vector, which a caller can't tell from no match.
std::vector<RidePlace> ridePlaces(ServerContext& ctx, const std::string& where, const std::vector<DbValue>& params) {
    std::vector<RidePlace> out;
    auto rows = ctx.world.database().query(
        "SELECT ride_id, passenger_id, driver_id, status, type, from_lat, from_lon, to_lat, to_lon, plan_start, thanks, reply_time, "
        "cancel_time, multi_ride, scene_id, (SELECT gender FROM users WHERE users.id = ride_places.passenger_id) AS passenger_gender "
        "FROM ride_places WHERE " +
            where,
        params);
    if (!rows) return out;
    out.reserve(rows->size());
    for (const DbRow& row : *rows) {
        RidePlace place;
        place.id = row.integer("ride_id");
        place.passengerId = row.integer("passenger_id");
        place.driverId = row.integer("driver_id");
        place.status = row.text("status");
        place.type = row.integer("type");
        auto fromLat = matchingColumn(row, "from_lat");
        auto fromLon = matchingColumn(row, "from_lon");
        auto toLat = matchingColumn(row, "to_lat");
        auto toLon = matchingColumn(row, "to_lon");
        // A point is set only when both its columns are present, so callers must test `from` and
        // `to` before using them.
        if (fromLat && fromLon) place.from = GeoPoint{*fromLat, *fromLon};
        if (toLat && toLon) place.to = GeoPoint{*toLat, *toLon};
        place.planStart = row.text("plan_start");
        place.thanks = row.real("thanks");
        place.replyTime = row.text("reply_time");
        place.cancelTime = row.text("cancel_time");
        place.multiRide = row.integer("multi_ride") != 0;
        if (!row.isNull("scene_id")) place.sceneId = row.integer("scene_id");
        if (!row.isNull("passenger_gender")) place.passengerGender = row.text("passenger_gender");
        out.push_back(std::move(place));
    }
    return out;
}

// `end` becomes part of the column names, so it must be "from" or "to". The four values are
// appended to `params`, so the clause has to stand after the terms whose values are already there.
std::string nearClause(const char* end, GeoPoint point, double km, std::vector<DbValue>& params) {
    // A degree of latitude is about 111.2 km; a degree of longitude that times the cosine.
    // The box is a little wider than the circle so that no ride inside it is cut.
    const double lat = km / 111.0 * 1.01;
    // For 10 km, `lat` is about 0.091 degrees; at latitude 60 the cosine is 0.5 and `lon` doubles
    // to about 0.182. Close to a pole the division would blow up, so the box spans 180 degrees
    // each way instead.
    const double cosine = std::cos(point.lat * M_PI / 180);
    const double lon = cosine > 0.01 ? lat / cosine : 180;
    const std::string e(end);
    params.insert(params.end(), {point.lat - lat, point.lat + lat, point.lon - lon, point.lon + lon});
    return e + "_lat BETWEEN ? AND ? AND " + e + "_lon BETWEEN ? AND ?";
}

bool recentlyTaken(ServerContext& ctx, const RidePlace& ride) {
    if (ride.status == "new") return false;
    const double now = ctx.clock.now();
    for (const std::string* time : {&ride.replyTime, &ride.cancelTime}) {
        // Either time is enough. A ride answered 29 minutes ago counts, one answered 31 minutes
        // ago does not, nor does a time still ahead of the clock; a text that does not parse is
        // passed over.
        if (auto at = compactTimeSeconds(*time); at && now - *at <= kTakenWindowSeconds && *at <= now) return true;
    }
    return false;
}

bool isSameCityType(std::int64_t type) { return type == 1 || type == 2 || type == 3; }

// Start is compared with start and end with end, so a ride going the opposite way does not fit
// unless the ends are close together. Tourism checks the start as well, within 10 km, beside the 3
// km at the scene. An unknown route type fits nothing.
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

}  // namespace simserver
