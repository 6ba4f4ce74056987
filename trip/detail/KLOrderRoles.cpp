/*
 * Reads a ride's JSON and answers what picks an order screen and its actions: the status word,
 * whether the viewer is the ride's passenger or driver, and what kind of trip it is. The functions
 * keep no state apart from one shared, bounded list of rides already logged for an unknown status.
 * orderScreenName joins the ownership tests with the opener's role, and the order of its tests
 * decides the result.
 */
#include "trip/detail/KLOrderRoles.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

#include "core/model/RideEntity.h"
#include "platform/foundation/base/RecentRecord.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/values/JsonValue.h"

namespace KLOrderRoles {

namespace {

// The rides whose unknown status was logged (the newest kKept: older ones may be logged again).
class KLUnknownStatusLog : public NSObject {
public:
    static constexpr std::size_t kKept = 256;
    std::vector<std::string> seen;
};

// An absent or empty user cid is refused first, so a viewer without one can't match a party whose
// cid is empty too.
bool ownedBy(const Json& ride, const char* key, const std::optional<std::string>& userCid) {
    if (!userCid || userCid->empty() || !platform::hasKey(ride, key)) return false;
    const Json* user = platform::jsonMember(ride, key);
    return user && platform::hasKey(*user, "cid") && platform::stringValue(*user, "cid") == *userCid;
}

}  // namespace

std::string status(const Json& ride) {
    return platform::stringValue(ride, "status").value_or("");
}

bool hasStatus(const Json& ride, std::string_view word) {
    // The type test must come before get<std::string>(), which throws on a value that is no
    // string.
    const Json* value = platform::jsonMember(ride, "status");
    return value && value->is_string() && value->get<std::string>() == word;
}

// A missing or non-string status is looked up as the empty word. "offride" is a known word, so it
// gives false without being logged.
bool hasActionsForStatus(const Json& ride) {
    const Json* value = platform::jsonMember(ride, "status");
    const std::string word = value && value->is_string() ? value->get<std::string>() : std::string();
    const KLRideStatus known = rideStatusOfWord(word);
    if (known == KLRideStatus::Unknown) {
        // Once per ride and word, however often its screens are built.
        auto& logged = platform::Singleton<KLUnknownStatusLog>::shared()->seen;
        // The separator keeps id and word apart: id 1 with "2x" and id 12 with "x" stay different
        // entries.
        const std::string seen = rideIdText(ride) + "\x1F" + word;
        if (std::find(logged.begin(), logged.end(), seen) == logged.end()) {
            platform::appendToRecentRecord(logged, seen, KLUnknownStatusLog::kKept);
            platform::logProblem("order " + rideIdText(ride) + ": status " + (value ? value->dump() : std::string("(none)")) +
                                 " is unknown; shown without actions");
        }
    }
    return known != KLRideStatus::Unknown && known != KLRideStatus::OffRide;
}

bool isPassengerOwn(const Json& ride, const std::optional<std::string>& userCid) {
    return ownedBy(ride, "passenger_user_info", userCid);
}

bool isDriverOwn(const Json& ride, const std::optional<std::string>& userCid) {
    return ownedBy(ride, "driver_user_info", userCid);
}

bool isRoundTrip(const Json& ride) {
    const Json* tourism = platform::jsonMember(ride, "tourism_info");
    return platform::hasKey(ride, "tourism_info") && tourism && platform::hasKey(*tourism, "plan_return_time");
}

bool isCityOrSceneType(const Json& ride) {
    const auto type = platform::integerValue(ride, "type");
    return type == KLRideTypeInterCity || type == KLRideTypeTourism;
}

// Ownership returns before the role is looked at, so a driver who opens their own ride with role 1
// still gets the driver screen. Roles 0 and 2 share the last return.
std::string orderScreenName(const Json& ride, long role, const std::optional<std::string>& userCid) {
    if (isPassengerOwn(ride, userCid)) return kPassengerOrderScreen;
    if (isDriverOwn(ride, userCid)) return kDriverOrderScreen;
    if (role == 1) return kToPassengerOrderScreen;
    return kDriverOrderScreen;
}

std::string idText(const Json& object, std::string_view key) {
    const Json* id = platform::jsonMember(object, key);
    if (!id || id->is_null()) return {};
    // Text ids pass unchanged. Numbers are read as 64-bit integers, since a double can't hold an
    // id such as 9007199254740993 exactly.
    if (id->is_string()) return id->get<std::string>();
    return std::to_string(platform::longLongValue(*id));
}

std::string rideIdText(const Json& ride) { return idText(ride, "id"); }

}  // namespace KLOrderRoles
