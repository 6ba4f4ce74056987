#pragma once
// Rides as far as the shell, the homes and the my-orders lists read them: the order summary of
// a grabbed-order push, the order lists ("filter_by" "todo" / "in_pregress", "history"; another
// 215; "order_by" "time_desc" newest start first, the default of "history"; pages with
// "total_count") and the driver's
// hiding of a finished order ("/BookingDriver/hideBookingRide": the driver's own ride in
// "onride", "offride" or "cancelled", else 215 in progress, 216 another's). The booking and
// trip subsystems add their paths here.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/simserver/ride/RideItems.h"

namespace simserver {

struct ServerContext;
struct User;

enum class RideListSide { Passenger, Driver };

// Seconds after boarding during which either side may still rate the other.
inline constexpr double kReviewWindowSeconds = 7 * 86400.0;

// The orders of a list, as RideItemInfoEntity records, by planned start (earliest first, or
// newest first): "todo" the passenger's new, replied and paid orders; "in_pregress" the
// driver's replied and paid ones. Another filter gives nothing.
std::vector<nlohmann::json> rideList(ServerContext& context, const User& user, const std::string& filter, bool newestFirst = false);
// The side's finished orders ("onride", "offride") and cancelled ones; the driver's hidden ones
// are left out of the driver's list.
std::vector<nlohmann::json> rideHistory(ServerContext& context, const User& user, RideListSide side, bool newestFirst);
bool rideStatusFinished(const std::string& status);
// A list row's review keys: "driver_be_reviewed" / "as_driver_review_score" once the passenger
// rated the driver, the passenger's pair once the driver rated the passenger, "reviewClosed"
// (stored, or seven days after "onride_time"), "multi_ride_count" 0 unless the ride has one.
void addRideReviewKeys(ServerContext& context, const RideRow& ride, nlohmann::json& item);
bool rideReviewClosed(const RideRow& ride, double now);

void registerRideRoutes(ServerContext& context);

}  // namespace simserver
