#pragma once
// Which order screen a ride gets. Three things decide: the ride's status word (the server's;
// the screens keep none of their own), the viewer's relation to the ride (its passenger, its
// driver or somebody else) and the side it was opened from (the entry's role: 1 passenger,
// 2 driver, 0 when the opener set none). Ownership is tested before the role, so an order
// opened by its own passenger from the driver side still gets the passenger screen.
//
//   passenger-own        KLPassengerOrderController
//   driver-own           KLDriverOrderController
//   otherwise, role 1    KLToPassengerOrderController
//   otherwise            KLDriverOrderController (a driver's view of an order to grab)
//
// Statuses compare by exact text: "new", "replied", "paid", "onride", "cancelled"; any other
// word ("offride" included) takes the default branch of each choice. A ride is read in its
// dictionary form ("ride" of the order detail reply).
//
// A status word with no actions of its own ("offride", a word the app does not know: a status
// added later, a broken reply, none) keeps those screens, but their actions give way to the
// status notice (KLOrderStatusNotice): what the order holds is shown, never another status's
// pay, boarding, grab or 1+1 actions.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/values/Json.h"

namespace KLOrderRoles {

inline constexpr const char* kPassengerOrderScreen = "KLPassengerOrderController";
inline constexpr const char* kDriverOrderScreen = "KLDriverOrderController";
inline constexpr const char* kToPassengerOrderScreen = "KLToPassengerOrderController";

// The status word, empty when the ride has none.
std::string status(const Json& ride);
bool hasStatus(const Json& ride, std::string_view word);
// Whether the ride's status is one the screens act on: "new", "replied", "paid", "onride" or
// "cancelled". A word the app does not know at all is logged the first time a ride shows it.
bool hasActionsForStatus(const Json& ride);

// The ride's passenger (driver) is the user: "passenger_user_info" ("driver_user_info") has a
// "cid" equal to it. Never true for a user that is not there.
bool isPassengerOwn(const Json& ride, const std::optional<std::string>& userCid);
bool isDriverOwn(const Json& ride, const std::optional<std::string>& userCid);

// A tourism round trip: "tourism_info" with "plan_return_time" (whatever the ride's type).
bool isRoundTrip(const Json& ride);
// Intercity (7) and tourism (21) rides have their own waiting screens.
bool isCityOrSceneType(const Json& ride);

// The class name of the order screen for the ride, as above.
std::string orderScreenName(const Json& ride, long role, const std::optional<std::string>& userCid);

// The ride id of a ride as decimal text (64-bit; "" when it has none).
std::string rideIdText(const Json& ride);
// Any id member the same way (a number or a text; "" when missing).
std::string idText(const Json& object, std::string_view key);

}  // namespace KLOrderRoles
