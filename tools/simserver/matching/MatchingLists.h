#pragma once
// The ride lists of the matching module (MatchingLists.cpp) and the same-way drivers they share
// with shake a driver.

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/simserver/core/World.h"
#include "tools/simserver/matching/MatchingRules.h"
#include "tools/simserver/ride/RideItems.h"

namespace simserver {

struct ServerContext;

// Certified drivers other than the caller whose home and work lie within kSameWayRadiusKm of
// the two points (in either direction), nearest first.
std::vector<User> sameWayDriverCandidates(ServerContext& context, const User& caller, GeoPoint start, GeoPoint end);
// A same-way driver as the recommendation lists give one: "driver_info", home as
// "start_point", work as "end_point", "latest_point", "general_start_time", "update_time".
nlohmann::json sameWayDriverItem(ServerContext& context, const User& driver);

// The caller's own ride named by "ride_id" (216 for another's, 215 for none or a bad id).
std::optional<Reply> callersRide(ServerContext& context, const ApiRequest& request, std::optional<RideRow>& ride);

// A list path: the caller checked (matchingCaller) and the page read before the handler runs.
using MatchingListHandler = Reply (*)(ServerContext&, ApiRequest&, const ListPage&);
void addMatchingList(ServerContext& context, const char* path, MatchingListHandler handler);

void registerMatchingListRoutes(ServerContext& context);
// The route lists: searching routes, same-way routes and the rides fitting a route.
void registerMatchingRouteListRoutes(ServerContext& context);

}  // namespace simserver
