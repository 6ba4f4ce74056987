// The pushes a ride just booked sends to the drivers it may interest (see MatchingRules.h).

#include <set>

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/matching/MatchingRules.h"
#include "tools/simserver/push/PushModule.h"
#include "tools/simserver/route/RouteModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// These numbers reach the phone as the "pushInfoType" extra that tell() writes below, so changing
// one changes what the receiver has to match on.
constexpr int kPushCommuteToWork = 109;
constexpr int kPushCommuteFromWork = 114;
constexpr int kPushFollowed = 321;
constexpr int kPushIntercityRoute = 322;
constexpr int kPushSameCityRoute = 323;
constexpr int kPushJoinRunning = 324;
constexpr int kPushTourismRoute = 325;

// Tourism has no case of its own and takes the default, so a new push type added without a case
// here would go out with the tourism text.
const char* announceText(int type) {
    switch (type) {
    case kPushCommuteToWork: return "您有新的上班顺路订单";
    case kPushCommuteFromWork: return "您有新的下班顺路订单";
    case kPushFollowed: return "您有新的关注订单";
    case kPushIntercityRoute: return "您有新的城际顺路订单";
    case kPushSameCityRoute: return "您有新的市内临时订单";
    case kPushJoinRunning: return "您有新的拼车1+1订单可供合拼";
    default: return "您有新的周边游顺路订单";
    }
}

// Same-city is the fallback. The caller passes only route types that rideFitsRoute accepted, so no
// unknown type arrives here.
int routePushType(int routeType) {
    if (routeType == kRouteTypeIntercity) return kPushIntercityRoute;
    if (routeType == kRouteTypeTourism) return kPushTourismRoute;
    return kPushSameCityRoute;
}

}  // namespace

// Works through four groups in a fixed order: commuters, followers, searching routes, running
// rides. A user who belongs to several is told about the first match only, so reordering the
// blocks changes which push such a user gets. A ride that is not found, or that lacks either end,
// sends nothing.
void announceBookedRide(ServerContext& ctx, std::int64_t rideId) {
    auto found = ridePlaces(ctx, "ride_id = ?", {rideId});
    if (found.empty() || !found.front().from || !found.front().to) return;
    const RidePlace ride = found.front();
    const GeoPoint from = *ride.from;
    const GeoPoint to = *ride.to;
    // Starting the set with the passenger makes tell() refuse them like anyone already told,
    // whichever group they turn up in.
    std::set<std::int64_t> told = {ride.passengerId};
    auto tell = [&](std::int64_t userId, int type, Json extras) {
        // insert() reports false in `second` for an id already in the set, so the lookup and the
        // marking are one step.
        if (!told.insert(userId).second) return;
        extras["pushInfoType"] = type;
        extras["pushId"] = std::to_string(rideId);
        sendPush(ctx, userId, "message", {{"content", announceText(type)}, {"extras", std::move(extras)}});
    };
    auto& db = ctx.world.database();

    // Certified drivers going to or from work along it.
    if (isSameCityType(ride.type)) {
        // Homes and workplaces sit inside the profile JSON, so SQL can't narrow by distance and
        // each user is loaded in turn. A failed query counts as no rows, and the later groups
        // still run.
        auto rows = db.query("SELECT id FROM users WHERE id != ? ORDER BY id", {ride.passengerId});
        for (const DbRow& row : std::move(rows).value_or(std::vector<DbRow>{})) {
            auto user = ctx.world.userById(row.integer("id"));
            if (!user || recordNumber(user->driver, "allVerified", 0) != 3) continue;
            auto home = placeOf(user->profile.value("living_point", Json()));
            auto work = placeOf(user->profile.value("working_point", Json()));
            if (!home || !work) continue;
            // Direction matters: a ride starting 3 km from home and ending 4 km from work gets
            // 109, the reverse trip 114. When home and work lie so close that both tests pass, the
            // trip to work wins.
            if (distanceKm(from, *home) <= kHallFairKm && distanceKm(to, *work) <= kHallFairKm) {
                tell(user->id, kPushCommuteToWork, Json::object());
            } else if (distanceKm(from, *work) <= kHallFairKm && distanceKm(to, *home) <= kHallFairKm) {
                tell(user->id, kPushCommuteFromWork, Json::object());
            }
        }
    }

    // Those who follow its passenger.
    auto followers = db.query("SELECT user_id FROM follows WHERE followed_id = ? ORDER BY created, user_id", {ride.passengerId});
    for (const DbRow& row : std::move(followers).value_or(std::vector<DbRow>{})) tell(row.integer("user_id"), kPushFollowed, Json::object());

    // Drivers searching along a route it fits.
    auto routes = db.query("SELECT id FROM routes WHERE cancelled = 0 AND user_id != ? AND plan_start > ? ORDER BY plan_start, id",
                           {ride.passengerId, ctx.clock.now()});
    // Rows come earliest departure first, so a driver with several fitting routes gets the id of
    // the soonest one; the later ones are stopped by tell().
    for (const DbRow& row : std::move(routes).value_or(std::vector<DbRow>{})) {
        auto route = ctx.world.route(row.integer("id"));
        if (!route) continue;
        auto start = placeOf(route->record.value("start_point", Json()));
        auto end = placeOf(route->record.value("end_point", Json()));
        if (!start || !end || !rideFitsRoute(route->routeType, *start, *end, ride.type, from, to)) continue;
        tell(route->userId, routePushType(route->routeType), {{"r", std::to_string(route->id)}});
    }

    // Drivers whose running ride a 1+1 ride can join.
    if (ride.multiRide && isSameCityType(ride.type)) {
        // Ordering by ride_id settles which ride is named when a driver has several that fit: the
        // lowest id.
        auto running = ridePlaces(ctx, "driver_id != 0 AND driver_id != ? AND status IN ('replied', 'paid', 'onride') ORDER BY ride_id",
                                  {ride.passengerId});
        for (const RidePlace& other : running) {
            if (!other.from || !other.to || !isSameCityType(other.type)) continue;
            if (distanceKm(*other.from, from) > kSameWayRadiusKm || distanceKm(*other.to, to) > kSameWayRadiusKm) continue;
            tell(other.driverId, kPushJoinRunning, {{"i", std::to_string(other.id)}});
        }
    }
}

}  // namespace simserver
