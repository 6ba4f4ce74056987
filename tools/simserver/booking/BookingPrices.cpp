/*
 * Computes the price reply for a trip from rates that the world's settings can change. quotePrice
 * takes the merged rates from bookingRates and the distance from pricedDistanceMetres, builds the
 * suggested price, derives the others from it, and lets fixed quotes overwrite the result last.
 * The rates are merged again at each call, so a changed setting shows in the next price.
 */
#include "tools/simserver/booking/BookingPrices.h"

#include <cmath>
#include <string>

#include "tools/simserver/booking/BookingWorld.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// Parsed once and shared, so callers must copy before they change anything, as bookingRates does.
const Json& defaultBookingRates() {
    static const Json rates = Json::parse(R"({
        "distance_factor": 1.3,
        "goods_fee": 5,
        "multi_ride_discount": 15,
        "unit_cost": 0,
        "same_city": {"base": 8, "per_km": 2.0, "per_person": 3,
                      "tip": {"min": 3, "max": 30, "incrby": 1, "recommend_price": 5, "init_price": 0}},
        "intercity": {"base": 30, "per_km": 0.6, "per_person": 20,
                      "tip": {"min": 5, "max": 100, "incrby": 5, "recommend_price": 10, "init_price": 0}},
        "tourism": {"base": 20, "per_km": 1.2, "per_person": 10, "round_trip_factor": 1.8,
                    "tip": {"min": 5, "max": 100, "incrby": 5, "recommend_price": 10, "init_price": 0}}
    })");
    return rates;
}

double tenth(double yuan) { return std::round(yuan * 10) / 10; }

// Any type other than 7 and 21, goods delivery included, falls to the same-city rates.
const char* rateGroup(std::int64_t rideType) {
    if (rideType == 7) return "intercity";
    if (rideType == 21) return "tourism";
    return "same_city";
}

}  // namespace

Json bookingRates(World& world) {
    Json rates = defaultBookingRates();
    // A merge patch goes key by key into nested objects: {"same_city": {"base": 10}} changes the
    // base and keeps per_km at 2.0. A null removes a key, and the readers' own fallbacks then
    // apply.
    if (auto set = world.setting("booking_prices"); set && set->is_object()) rates.merge_patch(*set);
    return rates;
}

double pricedDistanceMetres(World& world, const PriceQuery& q) {
    return greatCircleMetres(q.startLat, q.startLon, q.endLat, q.endLon) * bookingRates(world).value("distance_factor", 1.3);
}

Json quotePrice(World& world, const PriceQuery& q) {
    const Json rates = bookingRates(world);
    const Json group = rates.value(rateGroup(q.rideType), Json::object());
    const bool goods = q.rideCategory == 2 || q.rideType == 22;
    const double metres = pricedDistanceMetres(world, q);
    const double km = metres / 1000;
    const std::int64_t persons = goods ? 1 : std::max<std::int64_t>(1, q.persons);
    // Three persons over 13 priced km in one city give 8 + 26 + 6 = 40, hence taxi_price 64,
    // max_price 60 and multi_price 34.
    double suggest = group.value("base", 0.0) + group.value("per_km", 0.0) * km + group.value("per_person", 0.0) * static_cast<double>(persons - 1);
    if (q.rideType == 21 && q.roundTrip) suggest *= group.value("round_trip_factor", 1.0);
    if (goods) suggest += rates.value("goods_fee", 0.0);
    // Rounded before the other prices are derived, so they agree with the figure the client shows.
    suggest = tenth(suggest);
    Json price = {
        {"distance_meters", static_cast<std::int64_t>(std::llround(metres))},
        {"suggest_price", suggest},
        {"taxi_price", tenth(suggest * 1.6)},
        {"max_price", tenth(suggest * 1.5)},
        {"coupon_price", q.userId ? booking::coupon(world, *q.userId) : 0.0},
        {"unit_cost", rates.value("unit_cost", 0.0)},
        {"msg_content", ""},
        {"msg_url", ""},
        {"tip_info", group.value("tip", Json::object())},
    };
    const bool sameCity = q.rideType >= 1 && q.rideType <= 3;
    if (sameCity && !goods && persons <= 3) {
        const double discount = rates.value("multi_ride_discount", 0.0);
        price["multi_price"] = tenth(suggest * (100 - discount) / 100);
        price["multi_save_price_info"] = std::to_string(std::llround(discount)) + "%";
    }
    for (const Json& fixed : booking::quotesFor(world, q.userId, q.rideType)) {
        // Later quotes win over earlier ones. Only the named fields change: a fixed suggest_price
        // leaves taxi_price as computed.
        for (const auto& [key, value] : fixed.items()) price[key] = value;
    }
    return price;
}

}  // namespace simserver
