#pragma once
// The price of a booking request, by one formula (tools/simserver/README.md, "Booking"):
//
//   distance  = great-circle distance of start and end × distance_factor (1.3)
//   suggest   = base + per_km × km + per_person × (persons − 1), to a tenth of a yuan, by the
//               rates of the ride type's group: same city (1-3, and goods delivery 22),
//               intercity (7), tourism (21; a round trip × round_trip_factor)
//   goods     = one seat (persons 1) plus goods_fee, for category 2 or ride type 22
//   1+1       = same city, not goods, at most 3 persons: multi_price = suggest less
//               multi_ride_discount percent, multi_save_price_info "<discount>%"
//   coupon    = the passenger's coupon (none logged out); unit_cost from the rates
//   tip_info  = the group's thanks-fee rules (same city 3-30 step 1, the others 5-100 step 5)
//
// The defaults below are overridden by the world's "booking_prices" setting (the scenario's
// booking.prices, merged), and the result by the quotes fixed for the user and ride type.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

#include "tools/simserver/core/World.h"

namespace simserver {

struct PriceQuery {
    std::int64_t rideType = 0;
    std::int64_t rideCategory = 0;
    double startLat = 0;
    double startLon = 0;
    double endLat = 0;
    double endLon = 0;
    std::int64_t persons = 1;
    bool roundTrip = false;
    std::optional<std::int64_t> userId;
};

// The rates in force: the defaults merged with the world's setting.
nlohmann::json bookingRates(World& world);
// The fields of the price reply (PriceEntity).
nlohmann::json quotePrice(World& world, const PriceQuery& query);
// Metres of the trip as priced.
double pricedDistanceMetres(World& world, const PriceQuery& query);

}  // namespace simserver
