#pragma once
// The matching lists of the operator: the driver's order hall and nearby orders (also on the
// map), the passengers' nearby orders, a scene's orders, the orders of followed passengers,
// the 1+1 orders that can join a driver's running ride, same-way passengers and drivers of a
// passenger's ride, drivers' line subscriptions, following passengers, and shake a driver.
// One file per group; the figures are the named constants of MatchingRules.h (listed in the
// README).
//
// Every path takes its user from the session; a "user_cid" naming another user gets 216, a
// value that does not parse 215. Lists take "page" (from 1) and "page_size" (1 to 50, else 20)
// and answer {"code": 0, "message": "", "list": [...], "total_count": n} (past the end an
// empty list), never the caller's own rides, with rides as ride/RideItems.h writes them.

namespace simserver {

struct ServerContext;

void registerMatchingRoutes(ServerContext& context);

}  // namespace simserver
