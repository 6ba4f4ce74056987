#pragma once
// Devices: the push token and registration id a device reports, and whose they are.

namespace simserver {

struct ServerContext;

void registerDeviceRoutes(ServerContext& context);

}  // namespace simserver
