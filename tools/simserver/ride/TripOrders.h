#pragma once
// The passenger's moves on an order after booking: cancelling (at once while nobody took it, with
// a reason once taken or paid), the reasons offered, the pay state, boarding. Each move checks
// the actor and the status, stamps the time and pushes the other party; any other move is
// refused (215) and changes nothing.

#include <cstdint>

#include <nlohmann/json.hpp>

#include "tools/simserver/ride/RideStates.h"

namespace simserver {

struct ServerContext;

// Reasoned cancellations a passenger may make per server day.
inline constexpr int kReasonedCancelsPerDay = 3;

void registerTripOrderRoutes(ServerContext& context);

}  // namespace simserver
