/*
 * Reads and writes rides as rows, and turns rows and users into the records that lists show. The
 * tolerant readers underpin the rest: they give a fallback instead of throwing when a record's
 * member is missing or of the wrong kind, so status, type and prices can be read from incomplete
 * records. A list item starts from defaults, takes the record's keys over them and then gets its
 * derived keys and users, each user with a masked phone.
 */
#include "tools/simserver/ride/RideItems.h"

#include <algorithm>
#include <cmath>

#include "tools/simserver/core/ServerContext.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

const char* const kRideItemWorldKeys[] = {"passenger", "driver", "rideMessage", "hidden_by_driver"};

// A text counts only when all of it is one finite number: "12.5" gives 12.5, while "12km", "inf"
// and an empty text give the fallback, as do null and booleans.
double rideItemNumberOf(const Json& record, const char* key, double fallback) {
    if (!record.is_object()) return fallback;
    auto it = record.find(key);
    if (it == record.end()) return fallback;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        char* end = nullptr;
        const std::string text = it->get<std::string>();
        const double v = std::strtod(text.c_str(), &end);
        if (!text.empty() && *end == '\0' && std::isfinite(v)) return v;
    }
    return fallback;
}

}  // namespace

double recordNumber(const Json& record, const char* key, double fallback) { return rideItemNumberOf(record, key, fallback); }

// Integers come back as digits, so 12 reads as "12". Fractions, booleans, null and absent keys
// read as an empty text.
std::string recordText(const Json& record, const char* key) {
    auto it = record.is_object() ? record.find(key) : record.end();
    if (it == record.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return {};
}

// A status that is missing or not a text counts as "new", so a bare record behaves as an open
// ride.
std::string RideRow::status() const {
    auto it = record.find("status");
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string("new");
}

std::int64_t RideRow::type() const { return static_cast<std::int64_t>(recordNumber(record, "type", 3)); }

std::optional<RideRow> loadRide(World& world, std::int64_t id) {
    RideRow row;
    auto record = world.ride(id, &row.passengerId, &row.driverId);
    if (!record) return std::nullopt;
    row.id = id;
    row.record = *record;
    return row;
}

// Hands over the whole record, not a single change. Code that loads, edits and stores should hold
// the database lock throughout, as hideBookingRide and grabPairedRide do, or it may undo a change
// made in between.
bool storeRide(World& world, const RideRow& ride) { return world.putRide(ride.id, ride.passengerId, ride.driverId, ride.record); }

std::string maskedListPhone(const std::string& phone) {
    if (phone.size() < 4) return std::string(phone.size(), '*');
    // The number of stars is fixed, so the mask does not tell the length of the number: "1234"
    // becomes "123********".
    return phone.substr(0, 3) + std::string(8, '*');
}

Json listUserRecord(World& world, const User& user) {
    const Json driver = user.driver.is_object() ? user.driver : Json::object();
    Json record = {{"cid", user.cid},
                   {"name", user.name},
                   {"gender", user.gender},
                   {"phone", maskedListPhone(user.phone)},
                   {"role", user.role},
                   {"currentrole", user.currentRole},
                   {"logourl", world.absoluteUrl(user.logoUrl)},
                   {"driverinfo",
                    {{"cid", user.cid},
                     {"allVerified", static_cast<int>(recordNumber(driver, "allVerified", 0))},
                     {"cartypename", recordText(driver, "cartypename")},
                     {"carplate", recordText(driver, "carplate")},
                     {"carcolor", recordText(driver, "carcolor")}}}};
    if (user.personality.contains("voice_msg") && user.personality["voice_msg"].is_object()) {
        // Works on a copy of the note, since the user's own record must keep its stored url.
        Json voice = user.personality["voice_msg"];
        if (voice.contains("url") && voice["url"].is_string()) voice["url"] = world.absoluteUrl(voice["url"].get<std::string>());
        record["voice_msg"] = voice;
    }
    return record;
}

Json rideListItem(ServerContext& ctx, const RideRow& ride) {
    // These defaults must come before the record's keys, which overwrite them one by one; the
    // derived keys further down read the merged result.
    Json item = {{"id", ride.id},      {"status", "new"},  {"type", 3},          {"time_type", 0},
                 {"person_num", 1},    {"price", 0},       {"suggest_price", 0}, {"thanks_price", 0},
                 {"priceText", ""},    {"pkg_ride", 0},    {"multi_ride_join", 0}};
    for (const auto& [key, value] : ride.record.items()) {
        if (std::find(std::begin(kRideItemWorldKeys), std::end(kRideItemWorldKeys), key) == std::end(kRideItemWorldKeys))
            item[key] = value;
    }
    item["id"] = ride.id;
    const double price = recordNumber(item, "price", 0);
    if (!item.contains("driver_received_price")) item["driver_received_price"] = price;
    const double thanks = recordNumber(item, "thanks_price", recordNumber(item, "thanksFee", 0));
    // The fee is shown in whole yuan, rounded to the nearest: 4.6 reads as "含感谢费5元".
    item["priceText"] = thanks > 0 ? "含感谢费" + std::to_string(static_cast<long long>(std::lround(thanks))) + "元" : std::string();
    if (recordNumber(item, "type", 3) == 22 || item.contains("pkg_info")) item["pkg_ride"] = 1;
    if (auto passenger = ctx.world.userById(ride.passengerId)) {
        Json user = listUserRecord(ctx.world, *passenger);
        if (ride.record.contains("voice_msg") && ride.record["voice_msg"].is_object()) user["voice_msg"] = ride.record["voice_msg"];
        item["passenger_user_info"] = std::move(user);
    }
    // The note is delivered inside the passenger's record, so the top-level copy goes.
    item.erase("voice_msg");
    if (ride.status() != "new" && ride.driverId != 0) {
        if (auto driver = ctx.world.userById(ride.driverId)) item["driver_user_info"] = listUserRecord(ctx.world, *driver);
    }
    return item;
}

}  // namespace simserver
