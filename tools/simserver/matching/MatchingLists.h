#pragma once
// The ride lists of the matching module (MatchingLists.cpp) and the same-way drivers they share
// with shake a driver.

#include <vector>

#include <nlohmann/json.hpp>

#include "tools/simserver/core/World.h"
#include "tools/simserver/matching/MatchingRules.h"

namespace simserver {

struct ServerContext;

// Certified drivers other than the caller whose home and work lie within kSameWayRadiusKm of
// the two points (in either direction), nearest first.
std::vector<User> sameWayDriverCandidates(ServerContext& context, const User& caller, GeoPoint start, GeoPoint end);
// A same-way driver as the recommendation lists give one: "driver_info", home as
// "start_point", work as "end_point", "latest_point", "general_start_time", "update_time".
nlohmann::json sameWayDriverItem(ServerContext& context, const User& driver);

void registerMatchingListRoutes(ServerContext& context);

}  // namespace simserver
