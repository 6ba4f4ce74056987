#pragma once
// Rides as far as the shell and the homes read them: the order summary of a grabbed-order push
// and the two order lists of the homes. The booking and trip subsystems add their paths here.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace simserver {

struct ServerContext;
struct User;

// The orders of a list, as RideItemInfoEntity records, earliest planned start first:
// "todo" the passenger's new, replied, paid and on-ride orders; "in_pregress" the driver's
// replied, paid and on-ride ones. Another filter gives nothing.
std::vector<nlohmann::json> rideList(ServerContext& context, const User& user, const std::string& filter);

void registerRideRoutes(ServerContext& context);

}  // namespace simserver
