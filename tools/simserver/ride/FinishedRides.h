#pragma once
// A boarded ride ("onride") after the trip, on the server.
//
// "/BookingDriver/freeRide" ("ride_id", "user_cid"): the ride's driver waives the fare of a
// boarded ride whose "free_ride_state" is 1 (the move "free_ride", onride to onride, push 115
// to the passenger): the state becomes 2, what the passenger paid goes back to the passenger's
// wallet ("refund") and the driver's income of the ride is taken back (an opposite "income"
// entry on the same day). Any other state answers 215 "该订单不可免单"; another user's ride 216.
//
// What the order detail adds to a ride (finishedRideKeys): "driver_review_list" (reviews of
// the driver, with "one2one", "ontime", "clean") and "passenger_review_list", newest first;
// "reviewClosed" 1 from seven days after boarding ("onride_time"); "free_ride_state" 1 once
// boarded and 2 once waived (0 before boarding); "shared_lucky_state" and
// "shared_lucky_money" as the world keeps them (0 and "" when it keeps none); "priceText";
// "fate_score" 0 and "fate_url" "".
//
// GET "H5/Share/replyGuide?user_cid=&token=" on the API port: the guide on completing more
// orders, for a live session of that user only (403 otherwise; neither value is logged).

#include <cstdint>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace simserver {

struct RideRow;
struct ServerContext;

inline constexpr const char* kFreeRideRefused = "该订单不可免单";

void addFinishedRideKeys(ServerContext& context, const RideRow& ride, nlohmann::json& record);

void registerFinishedRideRoutes(ServerContext& context);
void serveReplyGuide(ServerContext& context, httplib::Server& server);

}  // namespace simserver
