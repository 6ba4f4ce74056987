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

// A driver grabs a new ride (the paths "/BookingDriver/bidBookingRide" and
// "…/bidBookingInterCityRide", `sim grab`): `intercity` says which kind the path takes.
RideMoveResult grabRide(ServerContext& context, std::int64_t rideId, const User& driver, bool intercity);

}  // namespace simserver
