#pragma once
// 1+1 pairs: a driver's running same-city ride takes one more passenger's order.
//
// A grab naming "last_ride_id" pairs the grabbed ride with that ride, which must be the
// caller's own (as its driver), same city (type 1, 2 or 3), "replied" or "paid", priced for
// 1+1 ("mride_price_info") and not paired yet; anything else answers 215 and nothing moves.
// The grab then goes through the state machine as any other; on success both rides keep
// {"id", "ride_id1" (the running ride), "ride_id2" (the grabbed one)} under "multi_ride", the
// running ride's "multi_ride_count" grows by one and its passenger gets push 101. The holder
// asking again for the same pair gets 0 and nothing changes.
//
// The detail hands the pair out whole: the two ids, "status" ("onride" once both rides are
// "onride", else "replied"), "passenger1"/"passenger2" (the two passengers as lists show users)
// and "map_line1"/"map_line2" (their "from_poi" and "to_poi").

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "tools/simserver/core/Reply.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/ride/RideItems.h"

namespace simserver {

struct ServerContext;

inline constexpr int kMultiRidePushType = 101;

// The grab of `rideId` by `driver`, paired with `lastRideId` when given.
Reply grabPairedRide(ServerContext& context, std::int64_t rideId, const User& driver, bool intercity,
                     std::optional<std::int64_t> lastRideId, std::optional<std::int64_t> fromType);

// The ride's "multi_ride" as the detail shows it (null when it has none or the other ride is
// gone).
nlohmann::json multiRideDetail(ServerContext& context, const RideRow& ride);

}  // namespace simserver
