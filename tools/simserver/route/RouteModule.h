#pragma once
// Drivers' published routes: publishing ("/Route/addRoute"), the route list, cancelling and
// the route's voice note. A route is live from its publication until its planned start or its
// cancellation; the list gives every route not cancelled, with "timeout" the seconds left
// until the planned start (0 once it passed).

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/simserver/core/World.h"

namespace simserver {

struct ServerContext;

// Ride types a driver may publish a route of: same-city, intercity, tourism.
inline constexpr int kRouteTypeSameCity = 3;
inline constexpr int kRouteTypeIntercity = 7;
inline constexpr int kRouteTypeTourism = 21;

// A refusal code of "/Route/addRoute": the driver has not completed certification.
inline constexpr int kCodeDriverNotCertified = 218;

// The route as BasicRouteEntity reads it, at the server's time.
nlohmann::json routeRecord(ServerContext& context, const RouteRow& route);
// The user's routes not cancelled whose planned start lies ahead.
std::vector<RouteRow> liveRoutes(ServerContext& context, std::int64_t userId);
// The fields a route was published with, by the names of "/Route/addRoute" ("voice_url" once
// a voice note is attached, "cancelled" "1" once cancelled), for the control interface.
nlohmann::json routeFields(const RouteRow& route);

void registerRouteRoutes(ServerContext& context);

}  // namespace simserver
