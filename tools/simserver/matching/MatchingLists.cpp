// The lists of rides: the order hall's commute pages, the nearby orders (also on the map), the
// passengers' nearby orders, a scene's orders, followed passengers' orders, the 1+1 orders
// that can join a driver's running ride, and the same-way passengers and drivers of a ride.

#include <algorithm>
#include <cmath>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/matching/MatchingLists.h"
#include "tools/simserver/matching/MatchingRules.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// The ride lists share one path: a rough SQL condition picks candidates through ridePlaces, exact
// checks on type, time and distance narrow them, a stable sort orders them, and ridePage loads and
// writes just the page asked for. This type carries a candidate between those steps. The handlers
// are reached through addMatchingList, which checks the caller and reads the page first, so they
// use r.user without testing it. The same-way driver list goes its own way: it scans users instead
// of rides, with helpers that other code can call as well.
struct ListedRide {
    ListedRide(RidePlace p, bool isOpen) : place(std::move(p)), open(isOpen) {}
    RidePlace place;
    bool open = true;           // still "new"
    // Set by nearbyDriverList alone; the other lists leave it 0 and do not sort by it.
    double distance = 0;        // for sorting, km
    // Set by commuteList alone; when empty, ridePage leaves "match_level" out of the item.
    std::optional<int> level;   // the hall's match level
};

// Open rides first (earliest departure first, then the order given), then the taken ones.
void sortOpenFirst(std::vector<ListedRide>& rides) {
    // Departures are compared as text, which works because the compact time form sorts by time.
    // The sort is stable, so rides with the same departure keep the order the database gave.
    std::stable_sort(rides.begin(), rides.end(), [](const ListedRide& a, const ListedRide& b) {
        if (a.open != b.open) return a.open;
        return a.place.planStart < b.place.planStart;
    });
}

// The page of the rides as the list reply: only the page's records are read and written out.
Reply ridePage(ServerContext& ctx, const std::vector<ListedRide>& rides, const ListPage& page) {
    std::vector<Json> items;
    // Page 3 of size 20 covers indexes 40 to 59. A start past the end runs the loop zero times and
    // gives an empty list, and the i >= 0 test keeps a negative start from being used as an index.
    const long long first = (page.page - 1) * page.size;
    for (long long i = first; i >= 0 && i < static_cast<long long>(rides.size()) && i < first + page.size; ++i) {
        const ListedRide& listed = rides[static_cast<std::size_t>(i)];
        auto ride = loadRide(ctx.world, listed.place.id);
        // A ride that can't be loaded is skipped, so a page may come out shorter than its size
        // while the total still counts that ride.
        if (!ride) continue;
        Json item = rideListItem(ctx, *ride);
        if (listed.level) item["match_level"] = *listed.level;
        items.push_back(std::move(item));
    }
    // The items are already cut to one page, so listReply is told it is page 1; given the real
    // page number it would cut a second time. Its total would then cover this page alone, hence
    // the overwrite with the full count.
    Reply reply = listReply(items, ListPage{1, page.size});
    reply.data["total_count"] = rides.size();
    return reply;
}

// Uses the server's clock and not the system's, so a held or shifted clock also decides which
// departures have passed.
std::string nowCompact(ServerContext& ctx) { return Clock::compactTime(ctx.clock.now()); }

// The open rides (departure ahead) and the ones taken within the window, starting in the box
// around `near` (see nearClause), of the kinds and places the filter takes, never the caller's.
std::vector<ListedRide> openAndRecent(ServerContext& ctx, const User& caller, GeoPoint near, double km,
                                      const std::function<bool(std::int64_t)>& kind, const std::function<bool(const RidePlace&)>& fits) {
    std::vector<ListedRide> out;
    const std::string now = nowCompact(ctx);
    // Values bind to the question marks in order: the caller's id comes first, then whatever
    // nearClause appends. The id must be in the list before nearClause is called.
    std::vector<DbValue> params = {caller.id};
    // The unary plus on status keeps SQLite from using an index on that column, leaving the choice
    // to the other conditions such as the position box. The result is the same with or without it.
    const std::string where = "passenger_id != ? AND +status IN ('new', 'replied', 'paid', 'cancelled') AND " +
                              nearClause("from", near, km, params);
    for (RidePlace& place : ridePlaces(ctx, where, params)) {
        if (!kind(place.type) || !fits(place)) continue;
        // A ride leaving exactly now is kept, since only an earlier departure is dropped. Taken
        // rides are judged by recentlyTaken instead and may have a departure behind them.
        if (place.status == "new" && place.planStart < now) continue;
        if (place.status != "new" && !recentlyTaken(ctx, place)) continue;
        // Read before the move below, which leaves place.status unspecified.
        const bool open = place.status == "new";
        out.emplace_back(std::move(place), open);
    }
    return out;
}

// Type 1 looks for rides from the caller's home to work, type 2 for the way back. A profile
// without either place gives an empty list, not an error.
Reply commuteList(ServerContext& ctx, ApiRequest& r, const ListPage& page) {
    auto rideType = parseInteger(r.param("ride_type"));
    if (!rideType || (*rideType != 1 && *rideType != 2)) return Reply::fail(kCodeBadValue, "ride_type无效");
    const Json& profile = r.user->profile;
    auto home = placeOf(profile.value("living_point", Json()));
    auto work = placeOf(profile.value("working_point", Json()));
    if (!home || !work) return listReply({}, page);
    const GeoPoint from = *rideType == 1 ? *home : *work;
    const GeoPoint to = *rideType == 1 ? *work : *home;
    // The database box bounds the start only, so the exact distance of both ends is checked here.
    // This test also guarantees that from and to are set, which the level loop below relies on
    // when it dereferences them.
    std::vector<ListedRide> rides = openAndRecent(ctx, *r.user, from, kHallFairKm, isSameCityType, [&](const RidePlace& place) {
        return place.from && place.to && distanceKm(*place.from, from) <= kHallFairKm && distanceKm(*place.to, to) <= kHallFairKm;
    });
    for (ListedRide& listed : rides) {
        // Both ends must be close for level 2; a ride with one end within kHallCloseKm and the
        // other only within kHallFairKm gets level 1.
        const bool close = distanceKm(*listed.place.from, from) <= kHallCloseKm && distanceKm(*listed.place.to, to) <= kHallCloseKm;
        listed.level = close ? 2 : 1;
    }
    sortOpenFirst(rides);
    return ridePage(ctx, rides, page);
}

Reply nearbyDriverList(ServerContext& ctx, ApiRequest& r, const ListPage& page) {
    if (r.has("ride_type") && r.param("ride_type") != "3") return Reply::fail(kCodeBadValue, "ride_type无效");
    const std::string order = r.has("order_by") ? r.param("order_by") : "distance_asc";
    const std::string filter = r.has("filter_by") ? r.param("filter_by") : "all";
    if (order != "distance_asc" && order != "plan_start_time_asc" && order != "tip_desc") return Reply::fail(kCodeBadValue, "order_by无效");
    // "map" is accepted but narrows nothing, so it gives the same rides as "all".
    if (filter != "all" && filter != "male" && filter != "female" && filter != "map") return Reply::fail(kCodeBadValue, "filter_by无效");
    std::optional<GeoPoint> centre;
    // Either coordinate counts as naming a centre. A pair that can't be read is then refused, and
    // the caller's last position is used only when neither was sent.
    if (r.has("center_latitude") || r.has("center_longitude")) {
        centre = placeOf(Json{{"latitude", r.param("center_latitude")}, {"longitude", r.param("center_longitude")}});
        if (!centre) return Reply::fail(kCodeBadValue, "中心位置无效");
    } else {
        centre = lastPosition(*r.user);
    }
    if (!centre) return listReply({}, page);
    std::vector<ListedRide> rides = openAndRecent(ctx, *r.user, *centre, kNearbyRadiusKm, isSameCityType, [&](const RidePlace& place) {
        // Passengers whose gender is neither "1" nor "2" appear only under "all" and "map".
        if (filter == "male" && place.passengerGender != "1") return false;
        if (filter == "female" && place.passengerGender != "2") return false;
        return place.from && distanceKm(*place.from, *centre) <= kNearbyRadiusKm;
    });
    // Worked out once per ride before sorting, so the comparison does not repeat it. The filter
    // above has already dropped rides without a start point.
    for (ListedRide& listed : rides) listed.distance = distanceKm(*listed.place.from, *centre);
    // Taken rides stay behind open ones whatever the order asked; the order applies within each
    // group, and ties keep the database's order.
    std::stable_sort(rides.begin(), rides.end(), [&](const ListedRide& a, const ListedRide& b) {
        if (a.open != b.open) return a.open;
        if (order == "plan_start_time_asc") return a.place.planStart < b.place.planStart;
        if (order == "tip_desc") return a.place.thanks > b.place.thanks;
        return a.distance < b.distance;
    });
    return ridePage(ctx, rides, page);
}

// Other passengers' same-city rides near the caller, taken ones too.
Reply nearbyPassengerList(ServerContext& ctx, ApiRequest& r, const ListPage& page) {
    // No centre can be sent here, so a caller without a known position gets an empty list.
    auto here = lastPosition(*r.user);
    if (!here) return listReply({}, page);
    const std::string now = nowCompact(ctx);
    std::vector<ListedRide> rides;
    std::vector<DbValue> params = {r.user->id};
    // Running rides are included and cancelled ones are not, unlike in openAndRecent. There is no
    // window for taken rides either: open or taken, the departure must not have passed.
    const std::string where = "passenger_id != ? AND +status IN ('new', 'replied', 'paid', 'onride') AND " +
                              nearClause("from", *here, kNearbyRadiusKm, params);
    for (RidePlace& place : ridePlaces(ctx, where, params)) {
        if (!isSameCityType(place.type) || !place.from || distanceKm(*place.from, *here) > kNearbyRadiusKm) continue;
        if (place.planStart < now) continue;
        const bool open = place.status == "new";
        rides.emplace_back(std::move(place), open);
    }
    sortOpenFirst(rides);
    return ridePage(ctx, rides, page);
}

// Tourism rides to the scene (by its id, or ending near its point), of the day asked when one is.
Reply tourismList(ServerContext& ctx, ApiRequest& r, const ListPage& page) {
    std::optional<long long> sceneId;
    if (r.has("scene_id")) {
        sceneId = parseInteger(r.param("scene_id"));
        if (!sceneId) return Reply::fail(kCodeBadValue, "scene_id无效");
    }
    std::optional<GeoPoint> scene;
    if (r.has("end_latitude") || r.has("end_longitude")) {
        scene = placeOf(Json{{"latitude", r.param("end_latitude")}, {"longitude", r.param("end_longitude")}});
        if (!scene) return Reply::fail(kCodeBadValue, "终点位置无效");
    }
    const std::string day = r.param("plan_start_time");
    // The whole text must parse as a time, yet only its first eight characters, the date, are
    // compared below. A request for 09:00 therefore also finds that day's evening rides.
    if (!day.empty() && !compactTimeSeconds(day)) return Reply::fail(kCodeBadValue, "plan_start_time无效");
    std::vector<ListedRide> rides;
    for (RidePlace& place : ridePlaces(ctx, "passenger_id != ? AND type = 21 AND status IN ('new', 'replied', 'paid')", {r.user->id})) {
        const bool sameScene = sceneId && place.sceneId == *sceneId;
        const bool nearScene = scene && place.to && distanceKm(*place.to, *scene) <= kSceneRadiusKm;
        // When both an id and a point are sent, matching one of them is enough. When neither is
        // sent, no ride is dropped for its scene.
        if ((sceneId || scene) && !sameScene && !nearScene) continue;
        if (!day.empty() && place.planStart.substr(0, 8) != day.substr(0, 8)) continue;
        const bool open = place.status == "new";
        rides.emplace_back(std::move(place), open);
    }
    sortOpenFirst(rides);
    return ridePage(ctx, rides, page);
}

// The open rides of the passengers the caller follows.
Reply watchedRideList(ServerContext& ctx, ApiRequest& r, const ListPage& page) {
    const std::string now = nowCompact(ctx);
    std::vector<ListedRide> rides;
    for (RidePlace& place :
         ridePlaces(ctx, "status = 'new' AND passenger_id IN (SELECT followed_id FROM follows WHERE user_id = ?)", {r.user->id})) {
        if (place.planStart < now) continue;
        // The query takes only 'new' rides, so open is fixed to true.
        rides.emplace_back(std::move(place), true);
    }
    sortOpenFirst(rides);
    return ridePage(ctx, rides, page);
}

// Open 1+1 rides whose ends lie near those of the driver's running ride.
Reply multiRideList(ServerContext& ctx, ApiRequest& r, const ListPage& page) {
    // A ride named by the caller is checked strictly and refused with an error when it is unknown
    // or driven by someone else. Without a name the list falls back to a ride of the driver's own,
    // and having none gives an empty list.
    std::optional<RideRow> running;
    if (r.has("last_ride_id")) {
        auto id = parseInteger(r.param("last_ride_id"));
        if (!id) return Reply::fail(kCodeBadValue, "last_ride_id无效");
        running = loadRide(ctx.world, *id);
        if (!running) return Reply::fail(kCodeBadValue, "订单不存在");
        if (running->driverId != r.user->id) return Reply::fail(kCodeForbidden, "不是您的订单");
    } else {
        // Of several active rides the one with the latest departure comes first and is used. Its
        // row serves only for the id, as the end points are read from the full record.
        auto rows = ridePlaces(ctx, "driver_id = ? AND status IN ('replied', 'paid', 'onride') ORDER BY plan_start DESC", {r.user->id});
        if (!rows.empty()) running = loadRide(ctx.world, rows.front().id);
    }
    if (!running) return listReply({}, page);
    auto start = placeOf(running->record.value("from_poi", Json()));
    auto end = placeOf(running->record.value("to_poi", Json()));
    if (!start || !end) return listReply({}, page);
    const std::string now = nowCompact(ctx);
    std::vector<ListedRide> rides;
    // The order follows the question marks: passenger_id, then ride_id, then the values nearClause
    // adds.
    std::vector<DbValue> params = {r.user->id, running->id};
    const std::string where = "+status = 'new' AND multi_ride = 1 AND passenger_id != ? AND ride_id != ? AND " +
                              nearClause("from", *start, kSameWayRadiusKm, params);
    for (RidePlace& place : ridePlaces(ctx, where, params)) {
        if (!isSameCityType(place.type) || place.planStart < now || !place.from || !place.to) continue;
        // Both ends are measured exactly, since the box covers only the start and its corners
        // reach beyond the radius.
        if (distanceKm(*place.from, *start) > kSameWayRadiusKm || distanceKm(*place.to, *end) > kSameWayRadiusKm) continue;
        rides.emplace_back(std::move(place), true);
    }
    sortOpenFirst(rides);
    return ridePage(ctx, rides, page);
}

// Same-city types count as interchangeable; a ride of another type matches only its own type.
bool sameFamily(std::int64_t a, std::int64_t b) { return a == b || (isSameCityType(a) && isSameCityType(b)); }

// Other passengers' rides of the same kind whose both ends lie near those of the caller's ride.
Reply sameWayRides(ServerContext& ctx, ApiRequest& r, const ListPage& page) {
    std::optional<RideRow> mine;
    // When callersRide returns nothing, mine is set, so it is used below without a further test.
    if (auto refused = callersRide(ctx, r, mine)) return *refused;
    auto start = placeOf(mine->record.value("from_poi", Json()));
    auto end = placeOf(mine->record.value("to_poi", Json()));
    if (!start || !end) return listReply({}, page);
    const std::string now = nowCompact(ctx);
    std::vector<ListedRide> rides;
    std::vector<DbValue> params = {r.user->id};
    // Leaving out the caller's rides also leaves out the ride being compared, which would
    // otherwise match itself at distance 0.
    const std::string where = "passenger_id != ? AND +status IN ('new', 'replied', 'paid') AND " +
                              nearClause("from", *start, kSameWayRadiusKm, params);
    for (RidePlace& place : ridePlaces(ctx, where, params)) {
        if (!sameFamily(place.type, mine->type()) || place.planStart < now || !place.from || !place.to) continue;
        if (distanceKm(*place.from, *start) > kSameWayRadiusKm || distanceKm(*place.to, *end) > kSameWayRadiusKm) continue;
        const bool open = place.status == "new";
        rides.emplace_back(std::move(place), open);
    }
    sortOpenFirst(rides);
    return ridePage(ctx, rides, page);
}

// "0830" becomes "08:30"; text of another length, including empty text, is returned unchanged.
std::string commuteTime(const Json& profile, const char* key) {
    const std::string hhmm = recordText(profile, key);
    return hhmm.size() == 4 ? hhmm.substr(0, 2) + ":" + hhmm.substr(2) : hhmm;
}

// Certified drivers (not the caller) whose home and work lie near the ride's ends, in either
// direction; nearest first.
Reply sameWayDrivers(ServerContext& ctx, ApiRequest& r, const ListPage& page) {
    std::optional<RideRow> mine;
    if (auto refused = callersRide(ctx, r, mine)) return *refused;
    auto start = placeOf(mine->record.value("from_poi", Json()));
    auto end = placeOf(mine->record.value("to_poi", Json()));
    if (!start || !end) return listReply({}, page);
    std::vector<Json> items;
    // Every candidate is turned into an item, and listReply then cuts the page. That is why the
    // real page is passed on here, unlike in ridePage.
    for (const User& driver : sameWayDriverCandidates(ctx, *r.user, *start, *end)) items.push_back(sameWayDriverItem(ctx, driver));
    return listReply(items, page);
}

}  // namespace

// Returns the refusal to send, or nullopt when ride holds the caller's own ride. Look at the
// result before using ride: on the last refusal it already holds another passenger's ride.
std::optional<Reply> callersRide(ServerContext& ctx, const ApiRequest& r, std::optional<RideRow>& ride) {
    if (!r.has("ride_id")) return Reply::fail(kCodeMissingParameter, "缺少参数ride_id");
    auto id = parseInteger(r.param("ride_id"));
    if (!id) return Reply::fail(kCodeBadValue, "ride_id无效");
    ride = loadRide(ctx.world, *id);
    if (!ride) return Reply::fail(kCodeBadValue, "订单不存在");
    if (ride->passengerId != r.user->id) return Reply::fail(kCodeForbidden, "不是您的订单");
    return std::nullopt;
}

// Loads each other user in turn and measures both commute directions, so the cost grows with the
// number of users and not with the number of matches.
std::vector<User> sameWayDriverCandidates(ServerContext& ctx, const User& caller, GeoPoint start, GeoPoint end) {
    std::vector<std::pair<double, User>> found;
    auto rows = ctx.world.database().query("SELECT id FROM users WHERE id != ? ORDER BY id", {caller.id});
    // A failed query is treated as no rows, so the caller sees an empty list and no error.
    for (const DbRow& row : std::move(rows).value_or(std::vector<DbRow>{})) {
        auto user = ctx.world.userById(row.integer("id"));
        // Only the value 3 counts as certified; a driver record without the field reads as 0 and
        // is passed over.
        if (!user || recordNumber(user->driver, "allVerified", 0) != 3) continue;
        auto home = placeOf(user->profile.value("living_point", Json()));
        auto work = placeOf(user->profile.value("working_point", Json()));
        if (!home || !work) continue;
        // A direction is as good as its worse end. With home 1 km from the start and work 4 km
        // from the end, forward is 4; if backward is 9, best is 4, and that is held against the
        // radius.
        const double forward = std::max(distanceKm(*home, start), distanceKm(*work, end));
        const double backward = std::max(distanceKm(*work, start), distanceKm(*home, end));
        const double best = std::min(forward, backward);
        if (best <= kSameWayRadiusKm) found.push_back({best, std::move(*user)});
    }
    // Stable, so drivers at equal distance stay in id order from the query and pages do not
    // shuffle between requests.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<User> out;
    for (auto& [distance, user] : found) out.push_back(std::move(user));
    return out;
}

Json sameWayDriverItem(ServerContext& ctx, const User& driver) {
    const Json& profile = driver.profile;
    // Gender is stored as text but sent as a number; anything other than "1" or "2" becomes 0.
    Json info = {{"cid", driver.cid},
                 {"name", driver.name},
                 {"gender", driver.gender == "2" ? 2 : driver.gender == "1" ? 1 : 0},
                 {"img_url", ctx.world.absoluteUrl(driver.logoUrl)}};
    // Left out entirely unless it is an object, so the reply does not carry a null or a malformed
    // value.
    if (driver.personality.contains("voice_msg") && driver.personality["voice_msg"].is_object()) info["voice_msg"] = driver.personality["voice_msg"];
    // Falls back step by step: the last known position, then home, then an empty object when
    // neither is known.
    Json latest = Json::object();
    if (auto at = lastPosition(driver)) latest = {{"latitude", driver.latestLat}, {"longitude", driver.latestLon}};
    else if (auto home = placeOf(profile.value("living_point", Json()))) latest = profile["living_point"];
    // A missing home or work is written as an empty object, and a driver with no recorded activity
    // gets an empty "update_time".
    return {{"driver_info", info},
            {"start_point", profile.value("living_point", Json::object())},
            {"end_point", profile.value("working_point", Json::object())},
            {"latest_point", latest},
            {"general_start_time", commuteTime(profile, "onwork_time")},
            {"update_time", driver.lastActive > 0 ? Clock::compactTime(driver.lastActive) : std::string()}};
}

// The route keeps a reference to ctx, so ctx must outlive the router's use of it. The handler is a
// plain function pointer and is copied.
void addMatchingList(ServerContext& ctx, const char* path, MatchingListHandler handler) {
    // Every list checks its caller and reads its page first.
    ctx.router.add(path, Access::User, [&ctx, handler](ApiRequest& r) {
        // The caller is checked before the page is read, so a request wrong in both ways gets the
        // caller's refusal.
        if (auto refused = matchingCaller(ctx, r)) return *refused;
        ListPage page;
        if (auto refused = readListPage(r, page)) return *refused;
        return handler(ctx, r, page);
    });
}

// A new list needs the MatchingListHandler signature and a line here; a lambda with captures would
// not convert to that pointer type.
void registerMatchingListRoutes(ServerContext& ctx) {
    addMatchingList(ctx, "/BookingDriver/getBookingRideList", commuteList);
    addMatchingList(ctx, "/BookingDriver/getNearbyBookingRideList", nearbyDriverList);
    addMatchingList(ctx, "/BookingPassenger/getNearbyRideList", nearbyPassengerList);
    addMatchingList(ctx, "/BookingDriver/getTourismRideList", tourismList);
    addMatchingList(ctx, "/BookingDriver/getWatchedRideOrderList", watchedRideList);
    addMatchingList(ctx, "/BookingDriver/getMultiRideList", multiRideList);
    addMatchingList(ctx, "/BookingPassenger/getSameWayRides", sameWayRides);
    addMatchingList(ctx, "/BookingPassenger/getSameWayDriverList", sameWayDrivers);
}

}  // namespace simserver
