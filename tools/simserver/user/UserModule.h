#pragma once
// The user's own record and profile, other users' records, home information, friends,
// blacklist, push preferences and position reports.

namespace simserver {

struct ServerContext;

void registerUserRoutes(ServerContext& context);

}  // namespace simserver
