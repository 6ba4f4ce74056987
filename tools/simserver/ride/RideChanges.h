#pragma once
// Changes to rides that the matching lists ask for, in ride/ beside the rides themselves:
// grabbing ("/BookingDriver/bidBookingRide", "/BookingDriver/bidBookingInterCityRide" for
// intercity rides; through the state machine, RideStates.h) and the 1+1 switch of
// "/BookingPassenger/updateBookingRide" (multi_ride "1": the caller's same-city ride gets its
// 1+1 prices; the trip issues add the other fields).

#include <nlohmann/json.hpp>

namespace simserver {

struct ServerContext;

// The 1+1 price is this share of the ride's price; the rest is what the passenger saves.
inline constexpr double kMultiRidePriceShare = 0.8;

// {"mride_price", "mride_save_price"} for a ride's price, rounded to fen.
nlohmann::json multiRidePrices(double price);

void registerRideChangeRoutes(ServerContext& context);

}  // namespace simserver
