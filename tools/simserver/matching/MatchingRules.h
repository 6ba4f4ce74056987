#pragma once
// What the matching lists share: the figures that decide them, places and times of records,
// the checks every path runs first, paging, and the rides the lists search.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/simserver/core/Reply.h"
#include "tools/simserver/core/Router.h"
#include "tools/simserver/ride/RideItems.h"

namespace simserver {

struct ServerContext;

// The order hall: both ends within this of the driver's home and work is "超顺路" (level 2),
// within the wider one "较顺路" (level 1); farther rides are not listed.
inline constexpr double kHallCloseKm = 2.0;
inline constexpr double kHallFairKm = 5.0;
// Rides that left "new" this recently stay in the hall and the nearby lists, grey.
inline constexpr double kTakenWindowSeconds = 30 * 60;
// Nearby lists: the ride's start within this of the centre (or the caller's last position).
inline constexpr double kNearbyRadiusKm = 10.0;
// Same-way rides and drivers, and 1+1 rides joining a running ride: both ends within this.
inline constexpr double kSameWayRadiusKm = 5.0;
// A scene's orders: the ride's end within this of the scene.
inline constexpr double kSceneRadiusKm = 3.0;
// An intercity ride fits an intercity route with both ends within this of the route's.
inline constexpr double kIntercityRadiusKm = 30.0;
// A driver follows at most this many passengers.
inline constexpr int kFollowLimit = 100;
inline constexpr int kCodeFollowListFull = 1632;
// Shakes a user has a day unless the world's "shake_allowance" says otherwise.
inline constexpr int kShakeDefaultAllowance = 10;
// Paging.
inline constexpr long long kListDefaultPageSize = 20;
inline constexpr long long kListMaxPageSize = 50;

struct GeoPoint {
    double lat = 0;
    double lon = 0;
};

// Kilometres between two points (great circle).
double distanceKm(GeoPoint a, GeoPoint b);
// A place record's "latitude" and "longitude" (numbers or texts); nullopt when either is
// missing or out of range.
std::optional<GeoPoint> placeOf(const nlohmann::json& place);
// The moment of a "yyyyMMddHHmmss" text in China Standard Time, or nullopt.
std::optional<double> compactTimeSeconds(const std::string& text);

// The first checks of every path: "user_cid" names the session's user (216), and the
// caller's position from the client information ("latitude", "longitude") is noted.
std::optional<Reply> matchingCaller(ServerContext& context, ApiRequest& request);
// The caller's last known position, or nullopt.
std::optional<GeoPoint> lastPosition(const User& user);

struct ListPage {
    long long page = 1;
    long long size = kListDefaultPageSize;
};
// "page" from 1; "page_size" 1 to 50, else 20; a value that does not parse: 215.
std::optional<Reply> readListPage(const ApiRequest& request, ListPage& page);
// The page of the items as the list reply.
Reply listReply(const std::vector<nlohmann::json>& items, const ListPage& page);

// The rides the lists search, from what is kept beside each ride (ride_places): the ids with
// their status, type, passenger (and the passenger's gender), driver, places, planned start,
// thanks fee, reply and cancel times, whether 1+1 prices are set, and the tourism scene.
// `where` is SQL over ride_places (columns status, type, passenger_id, driver_id, from_lat,
// from_lon, to_lat, to_lon, plan_start, thanks, reply_time, cancel_time, multi_ride,
// scene_id), with parameters.
struct RidePlace {
    std::int64_t id = 0;
    std::int64_t passengerId = 0;
    std::int64_t driverId = 0;
    std::string status;
    std::int64_t type = 0;
    std::optional<GeoPoint> from;
    std::optional<GeoPoint> to;
    std::string planStart;
    double thanks = 0;
    std::string replyTime;
    std::string cancelTime;
    bool multiRide = false;
    std::optional<std::int64_t> sceneId;
    std::string passengerGender;
};
std::vector<RidePlace> ridePlaces(ServerContext& context, const std::string& where, const std::vector<DbValue>& params);
// SQL over ride_places taking the places whose start ("from") or end ("to") lies in the box of
// `km` around the point (a cheap first cut before the exact distance), its parameters added.
// Write the other terms' status as "+status" so that the start's index is the one used.
std::string nearClause(const char* end, GeoPoint point, double km, std::vector<DbValue>& params);
// Whether a ride that is no longer new left "new" within the taken window (by its reply or
// cancel time).
bool recentlyTaken(ServerContext& context, const RidePlace& ride);
// A same-city ride type (to work, from work, other).
bool isSameCityType(std::int64_t type);
// Whether a ride of `rideType` from `from` to `to` fits a route of `routeType` between its ends:
// same-city routes take same-city rides with both ends near, intercity ones intercity rides with
// both ends in reach, tourism ones tourism rides ending at the route's scene.
bool rideFitsRoute(int routeType, GeoPoint routeStart, GeoPoint routeEnd, std::int64_t rideType, GeoPoint from, GeoPoint to);

// The pushes of a ride just booked, one per user at most, to: certified drivers whose commute it
// fits (109 to work, 114 from work), its passenger's followers (321), drivers whose searching
// route it fits (322 intercity, 323 same-city, 325 tourism; "r" the route), drivers whose
// running ride a 1+1 ride can join (324; "i" that ride). Never to the passenger.
void announceBookedRide(ServerContext& context, std::int64_t rideId);

}  // namespace simserver
