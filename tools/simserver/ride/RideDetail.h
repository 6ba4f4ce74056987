#pragma once
// The order as its screens read it, and the trip page a passenger shares.
//
// "/BookingDriver/getRideOrderDetail" ("ride_id", "user_cid", "insert_ride_id" the first time):
// any user reads any ride, except one who is not a party and whom its passenger blocked or who
// blocked its passenger (216). "ride" is the record with both users ("phone" only to the
// parties; the driver once taken), the clocks of rideClockKeys, "notify_drivers_quantity",
// both parties' last positions and, for the viewer, "black_state" (the viewer blocked the other
// party), "feedback_state" and "watch_time" (the viewer follows the passenger). Beside it:
// "tip_info" (the thanks-fee rules of the ride's group), "same_way_user_imgs" (avatars of up to
// five other passengers whose open rides of the same type start and end within 5 km),
// "ad_entity" (the passenger's first "order" event ad, when there is one) and
// "insert_ride_info" (the caller's own "replied" or "paid" ride of "insert_ride_id").
//
// GET "H5/Share/trip?rcid=" on the API port: the ride id deciphered with the client-info key;
// a page with the planned time, start and end (no names, no phones); 404 when no ride.

#include <cstdint>

namespace httplib {
class Server;
}

namespace simserver {

struct ServerContext;

void registerRideDetailRoutes(ServerContext& context);
// The drivers a booking of the passenger notifies: every certified driver but the passenger.
std::int64_t notifiedDriverCount(ServerContext& context, std::int64_t passengerId);
void serveRideShare(ServerContext& context, httplib::Server& server);

}  // namespace simserver
