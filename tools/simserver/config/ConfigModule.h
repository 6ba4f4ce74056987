#pragma once
// The IP dispatch, the server's common configuration (versioned) and the app version record.

namespace simserver {

struct ServerContext;

// The configuration served until a scenario sets one.
inline constexpr int kDefaultConfigVersion = 1;

void registerConfigRoutes(ServerContext& context);

}  // namespace simserver
