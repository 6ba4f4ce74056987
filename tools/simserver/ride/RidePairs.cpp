/*
 * Joins a second same-city ride to one the driver already holds, and expands such a pair for the
 * detail screen. The grab goes through the ride state machine; only when that changed something
 * does the running ride get the same pair and its passenger a push. Both records carry identical
 * ids, so the pair can be rebuilt from either side. Without a running ride the call is a plain
 * grab.
 */
#include "tools/simserver/ride/RidePairs.h"

#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/push/PushModule.h"
#include "tools/simserver/ride/RideStates.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// A ride without a type reads as 3 and so counts as same-city.
bool pairSameCity(const RideRow& ride) {
    const std::int64_t type = ride.type();
    return type == 1 || type == 2 || type == 3;
}

// Gives nothing when the ride has no pair object, or when the id is missing, unreadable, 0 or
// negative.
std::optional<std::int64_t> pairMember(const Json& record, const char* key) {
    const Json pair = record.value("multi_ride", Json());
    if (!pair.is_object()) return std::nullopt;
    const double id = recordNumber(pair, key, 0);
    return id > 0 ? std::optional<std::int64_t>(static_cast<std::int64_t>(id)) : std::nullopt;
}

Json pairLine(const RideRow& ride) {
    return {{"from_poi", ride.record.value("from_poi", Json::object())}, {"to_poi", ride.record.value("to_poi", Json::object())}};
}

}  // namespace

Reply grabPairedRide(ServerContext& ctx, std::int64_t rideId, const User& driver, bool intercity,
                     std::optional<std::int64_t> lastRideId, std::optional<std::int64_t> fromType) {
    // One transaction for both rides.
    auto guard = ctx.world.database().lock();
    std::optional<RideRow> running;
    if (lastRideId) {
        running = loadRide(ctx.world, *lastRideId);
        const bool paired = running && running->record.contains("multi_ride");
        // The holder's repeat of the grab that formed this pair.
        if (paired && pairMember(running->record, "ride_id2") == rideId && running->driverId == driver.id) {
            // A repeated request is answered with the current status instead of a second grab.
            // This must precede the fitness test, which would refuse the running ride for being
            // paired already.
            auto grabbed = loadRide(ctx.world, rideId);
            if (grabbed && grabbed->driverId == driver.id) return Reply::ok("成功", {{"ride_id", rideId}, {"status", grabbed->status()}});
        }
        // The running ride must be another ride of this driver, same-city, taken but not yet
        // boarded, with 1+1 prices and no partner so far.
        const bool fits = running && running->id != rideId && running->driverId == driver.id && pairSameCity(*running) &&
                          (running->status() == "replied" || running->status() == "paid") &&
                          running->record.contains("mride_price_info") && !running->record["mride_price_info"].is_null() && !paired;
        auto target = loadRide(ctx.world, rideId);
        if (!fits || !target || !pairSameCity(*target)) return Reply::fail(kCodeBadValue, "无法与该订单合拼");
    }
    // The running ride comes first: with 41 running and 57 grabbed, the pair is id 41, ride_id1
    // 41, ride_id2 57. The repeat check above relies on the grabbed ride being ride_id2.
    const Json pair = running ? Json{{"id", running->id}, {"ride_id1", running->id}, {"ride_id2", rideId}} : Json();
    auto edit = [&pair, fromType](RideRow& ride) {
        if (fromType) ride.record["from_type"] = *fromType;
        if (!pair.is_null()) ride.record["multi_ride"] = pair;
    };
    // The edit travels with the grab, so the pair and "from_type" are left to the state machine to
    // apply to the grabbed ride.
    RideMoveResult result = grabRide(ctx, rideId, driver, intercity, edit);
    // A grab that changed nothing must leave the running ride untouched, or it would point to a
    // partner that does not point back.
    if (!running || !result.changed) return result.reply;
    running->record["multi_ride"] = pair;
    running->record["multi_ride_count"] = static_cast<std::int64_t>(recordNumber(running->record, "multi_ride_count", 0)) + 1;
    storeRide(ctx.world, *running);
    sendPush(ctx, running->passengerId, "message",
             {{"content", "车主又接了一位顺路乘客，拼车1+1成功"},
              {"extras", {{"pushInfoType", kMultiRidePushType}, {"pushId", std::to_string(running->id)}}}});
    return result.reply;
}

Json multiRideDetail(ServerContext& ctx, const RideRow& ride) {
    auto first = pairMember(ride.record, "ride_id1");
    auto second = pairMember(ride.record, "ride_id2");
    // A null result means there is no pair to show; the detail then drops its "multi_ride" key.
    if (!first || !second) return Json();
    // The caller's own row is used as it is, and only the partner is loaded.
    auto one = *first == ride.id ? std::optional<RideRow>(ride) : loadRide(ctx.world, *first);
    auto two = *second == ride.id ? std::optional<RideRow>(ride) : loadRide(ctx.world, *second);
    if (!one || !two) return Json();
    // The pair is "onride" only when both passengers are aboard; with one "onride" and the other
    // "paid" it still reads "replied". A passenger who cannot be loaded is simply left out below.
    Json pair = {{"id", static_cast<std::int64_t>(recordNumber(ride.record["multi_ride"], "id", static_cast<double>(*first)))},
                 {"ride_id1", one->id},
                 {"ride_id2", two->id},
                 {"status", one->status() == "onride" && two->status() == "onride" ? "onride" : "replied"},
                 {"map_line1", pairLine(*one)},
                 {"map_line2", pairLine(*two)}};
    if (auto p = ctx.world.userById(one->passengerId)) pair["passenger1"] = listUserRecord(ctx.world, *p);
    if (auto p = ctx.world.userById(two->passengerId)) pair["passenger2"] = listUserRecord(ctx.world, *p);
    return pair;
}

}  // namespace simserver
