#pragma once
// One serializer for rides in lists: the order as RideItemInfoEntity reads it, with every key
// the order cells, the nearby map and the my-orders rows read. Users in a list come short and
// with their phone masked ("138********"): no list hands out another user's number.
//
// From the record: every key but the world's own ("passenger", "driver", "rideMessage",
// "hidden_by_driver"), with
// defaults for what a record may lack (status "new", type 3, time type 0, one person, prices
// 0, the driver's price the passenger's). "priceText" names the thanks fee when there is one
// and is empty otherwise; "pkg_ride" is 1 for a goods delivery; the passenger's voice note
// (the ride's, else the user's) rides in "passenger_user_info"."voice_msg"; the driver shows
// once the order has left "new".

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/simserver/core/World.h"

namespace simserver {

struct ServerContext;

struct RideRow {
    std::int64_t id = 0;
    std::int64_t passengerId = 0;
    std::int64_t driverId = 0;
    nlohmann::json record = nlohmann::json::object();

    std::string status() const;
    std::int64_t type() const;
};

// A record's member read as a number (a number, or a text holding one) or as a text, never
// throwing on a value of another kind.
double recordNumber(const nlohmann::json& record, const char* key, double fallback = 0);
std::string recordText(const nlohmann::json& record, const char* key);

std::optional<RideRow> loadRide(World& world, std::int64_t id);
bool storeRide(World& world, const RideRow& ride);

// "13812345678" -> "138********"; anything shorter than four characters masks whole.
std::string maskedListPhone(const std::string& phone);
// A user as a list shows one (UserItemInfoEntity): cid, name, gender, masked phone, avatar,
// roles, the driver's certification and car (type, plate, colour code), the voice note.
nlohmann::json listUserRecord(World& world, const User& user);
nlohmann::json rideListItem(ServerContext& context, const RideRow& ride);

}  // namespace simserver
