#pragma once
// Rides as far as the shell reads them: the order summary of a grabbed-order push. The
// booking and trip subsystems add their paths here.

namespace simserver {

struct ServerContext;

void registerRideRoutes(ServerContext& context);

}  // namespace simserver
