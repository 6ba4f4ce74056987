#pragma once
// The life of a ride on the server. A ride's status word ("new", "replied", "paid", "onride",
// "offride", "cancelled") changes only through a move of the table below, taken by one kind of
// actor from the statuses it lists. applyRideMove runs one move as one transaction: it reads
// the ride, checks the actor and the status (and the move's own checks), sets the new status,
// stamps the move's time key with the server's time, stores the ride and pushes
// {"extras": {"pushInfoType": N, "pushId": "<ride id>"}} to the other party. A move the table
// does not list, a status it does not start from, or an actor it does not take answers 215
// and changes nothing. Two moves on one ride never interleave: of two grabs at once one wins.
//
// Every module that changes a ride's status goes through here (the booking operation creates
// rides in "new"; the trip issues add their moves to the table).
//
//   move    from   to       actor   stamps        push to      type
//   grab    new    replied  driver  reply_time    passenger    102
//   cancel           new            cancelled  passenger  cancel_time   -       -
//   expire           new            cancelled  server     cancel_time   passenger 103
//   pay              replied        paid       passenger  pay_time      driver  105
//   cancel_reasoned  replied, paid  cancelled  passenger  cancel_time   driver  107
//   board            paid           onride     passenger  onride_time   driver  106
//   free_ride        onride         onride     driver     -             passenger 115
//
// The grab's own checks: a certified driver (allVerified 3) who is not the ride's passenger,
// neither having blocked the other. The driver who holds the ride grabbing again gets 0 and
// nothing changes; a ride another driver holds gets 215 "订单已被抢走啦".

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/simserver/core/Reply.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/ride/RideItems.h"

namespace simserver {

struct ServerContext;

enum class RideActor { Passenger, Driver, Server };

struct RideMove {
    std::string name;
    std::vector<std::string> from;
    std::string to;
    RideActor actor;
    std::string timeKey;  // stamped with the server's "yyyyMMddHHmmss"; empty: none
    int pushType = 0;     // 0: no push
    std::string pushText;
};

// The moves, by name.
const std::vector<RideMove>& rideMoves();
const RideMove* findRideMove(const std::string& name);

inline constexpr const char* kRideTakenMessage = "订单已被抢走啦";

struct RideMoveResult {
    Reply reply;                   // code 0 when the ride is where the move leaves it
    std::optional<RideRow> ride;   // the ride afterwards (or as it was, when nothing changed)
    bool changed = false;
};

// A move's own checks beyond actor and status, run inside the transaction with the ride as it
// stands; a refusal stops the move.
using RideMoveCheck = std::function<std::optional<Reply>(const RideRow& ride)>;

RideMoveResult applyRideMove(ServerContext& context, const std::string& move, std::int64_t rideId, const User& actor,
                             const RideMoveCheck& check = {});

// Runs a move like applyRideMove; `edit` then adds the move's own keys to the ride (a reason,
// a second time stamp) before it is stored, inside the same transaction.
using RideMoveEdit = std::function<void(RideRow& ride)>;

// A driver grabs a new ride (the paths "/BookingDriver/bidBookingRide" and
// "…/bidBookingInterCityRide", `sim grab`): `intercity` says which kind the path takes; `edit`
// adds what the grab brings beyond the move (a 1+1 pair).
RideMoveResult grabRide(ServerContext& context, std::int64_t rideId, const User& driver, bool intercity,
                        const RideMoveEdit& edit = {});
RideMoveResult applyRideMoveEditing(ServerContext& context, const std::string& move, std::int64_t rideId, const User& actor,
                                    const RideMoveCheck& check, const RideMoveEdit& edit);

// Waiting windows of a "new" ride, from its "create_time": one hour for same-city rides and
// goods, twelve for intercity and tourism; never past the planned start.
inline constexpr std::int64_t kWaitingWindowShortSeconds = 3600;
inline constexpr std::int64_t kWaitingWindowLongSeconds = 12 * 3600;
// Seconds a taken order waits for its payment, from "reply_time".
inline constexpr std::int64_t kPayWindowSeconds = 900;

struct RideWaitingWindow {
    double start = 0;  // the booking
    double end = 0;    // when nobody having taken it cancels it
};
// The window of a ride by its type and times; nullopt without a readable "create_time".
std::optional<RideWaitingWindow> rideWaitingWindow(const RideRow& ride);

// The client's clocks of the ride at `now`: "count_down" and "orign_count_down" while "new",
// "order_remaining_seconds" and "order_total_seconds" while "replied" (negative once over).
nlohmann::json rideClockKeys(const RideRow& ride, double now);

// Cancels the ride if it is "new" and its waiting window has ended (push 103 to the
// passenger); true when it did. expireRides does so for every ride. Expiry runs when a ride
// is read, listed or moved and when the server's clock is moved.
bool expireRide(ServerContext& context, std::int64_t rideId);
int expireRides(ServerContext& context);

}  // namespace simserver
