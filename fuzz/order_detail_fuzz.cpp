// Arbitrary bytes as the reply of an order detail ("/BookingDriver/getRideOrderDetail"), read as
// the order screens read it: the reply road's decoding, which cleans its texts, the choice of
// order screen for every viewer and side, whether its status has actions, and the ride's
// record. Besides crashes and sanitizer reports it stops on a text left uncleaned, a screen
// outside the three, and a status given actions that is not one of the five the screens act on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/model/RideEntity.h"
#include "fuzz/ReceivedTextsCheck.h"
#include "platform/foundation/values/JsonValue.h"
#include "trip/detail/KLOrderRoles.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::optional<std::string> cidOf(const Json& ride, const char* key) {
    const Json* user = platform::jsonMember(ride, key);
    if (!user || !user->is_object()) return std::nullopt;
    return platform::stringValue(*user, "cid");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzcheck::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto reply = fuzzcheck::receivedReply(data, size);
    if (!reply) return 0;
    const Json* ride = platform::jsonMember(*reply, "ride");
    if (!ride || !ride->is_object()) return 0;

    const std::optional<std::string> viewers[] = {std::nullopt, std::string("1001"), cidOf(*ride, "passenger_user_info"),
                                                  cidOf(*ride, "driver_user_info")};
    for (const auto& viewer : viewers) {
        for (long role : {0L, 1L, 2L}) {
            const std::string screen = KLOrderRoles::orderScreenName(*ride, role, viewer);
            check(screen == KLOrderRoles::kPassengerOrderScreen || screen == KLOrderRoles::kDriverOrderScreen ||
                  screen == KLOrderRoles::kToPassengerOrderScreen);
        }
    }
    (void)KLOrderRoles::isRoundTrip(*ride);
    (void)KLOrderRoles::isCityOrSceneType(*ride);
    (void)KLOrderRoles::rideIdText(*ride);
    (void)KLOrderRoles::idText(*ride, "insert_ride_id");

    // Actions only for the five words, compared exactly, whatever else the record holds.
    const bool actions = KLOrderRoles::hasActionsForStatus(*ride);
    const Json* status = platform::jsonMember(*ride, "status");
    bool acted = false;
    for (const char* word : {"new", "replied", "paid", "onride", "cancelled"})
        acted = acted || (status && status->is_string() && status->get<std::string>() == word);
    check(actions == acted);

    if (auto entity = RideEntity::fromDictionary(*ride)) {
        (void)entity->rideStatus();
        (void)entity->thanksFee();
        (void)entity->multiRideSuccessed();
    }
    return 0;
}
