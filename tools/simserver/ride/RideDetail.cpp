/*
 * Answers what one ride looks like to one viewer, and renders the trip page a passenger shares. A
 * detail request settles expiry, loads the row, turns away blocked outsiders and then layers
 * computed keys (users, clocks, positions, the viewer's own marks) over a copy of the record. Tip
 * rules, avatars of similar passengers and an ad are set beside that copy, which this code does
 * not store back. The shared page is a separate route that reads the ride its ciphered id names.
 */
#include "tools/simserver/ride/RideDetail.h"

#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tools/simserver/booking/BookingPrices.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/Requester.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/core/ServerCrypto.h"
#include "tools/simserver/matching/MatchingRules.h"
#include "tools/simserver/ride/FinishedRides.h"
#include "tools/simserver/ride/RidePairs.h"
#include "tools/simserver/ride/RideStates.h"
#include "tools/simserver/web/WebModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// Keys of a scenario's ride that are the server's own, not the record's.
const char* const kDetailWorldKeys[] = {"passenger", "driver", "rideMessage"};
constexpr std::size_t kSameWayImages = 5;

// Outsiders get the same record minus the phone; erasing a key that is absent does nothing, so no
// check comes first.
Json partyRecord(ServerContext& ctx, const User& user, const User& viewer, bool viewerIsParty) {
    Json record = ctx.world.userSimpleRecord(user, viewer.id);
    if (!viewerIsParty) record.erase("phone");
    return record;
}

// Writes three keys built on the prefix, such as "driver_last_active_lat". A position text that is
// empty or not numeric reads as 0, and a user with no recorded activity gets an empty time.
void addLastPosition(Json& ride, const char* prefix, const User& user) {
    const std::string p = prefix;
    ride[p + "_last_active_lat"] = std::atof(user.latestLat.c_str());
    ride[p + "_last_active_lon"] = std::atof(user.latestLon.c_str());
    ride[p + "_last_active_time"] = user.lastActive > 0 ? Clock::compactTime(user.lastActive) : std::string();
}

// Avatars of other passengers whose open rides of the same type start and end near this one's.
Json sameWayImages(ServerContext& ctx, const RideRow& ride) {
    Json images = Json::array();
    auto from = placeOf(ride.record.value("from_poi", Json()));
    auto to = placeOf(ride.record.value("to_poi", Json()));
    if (!from || !to) return images;
    // The first two placeholders of the clause take these values in this order; nearClause is
    // given the same vector for its own, so they must be in it beforehand.
    std::vector<DbValue> params{ride.type(), ride.passengerId};
    const std::string where = "status = 'new' AND type = ? AND passenger_id != ? AND " + nearClause("from", *from, kSameWayRadiusKm, params);
    std::vector<std::int64_t> seen;
    for (const RidePlace& other : ridePlaces(ctx, where, params)) {
        if (images.size() >= kSameWayImages) break;
        // The query narrows by the start alone, so the end is measured here. Both ends must lie
        // within the radius, and a distance exactly equal to it still counts.
        if (!other.from || !other.to || distanceKm(*other.from, *from) > kSameWayRadiusKm || distanceKm(*other.to, *to) > kSameWayRadiusKm) continue;
        // One avatar per passenger, however many matching rides they have. The id is noted before
        // the user is loaded, so a passenger who cannot be loaded is not looked up again.
        if (std::find(seen.begin(), seen.end(), other.passengerId) != seen.end()) continue;
        seen.push_back(other.passengerId);
        if (auto user = ctx.world.userById(other.passengerId)) images.push_back(ctx.world.absoluteUrl(user->logoUrl));
    }
    return images;
}

// The ride as the detail hands it to `viewer`.
Json detailRide(ServerContext& ctx, const RideRow& row, const User& viewer) {
    const bool isPassenger = viewer.id == row.passengerId;
    // A driver id of 0 means no driver yet, so it must not match any viewer.
    const bool isDriver = row.driverId != 0 && viewer.id == row.driverId;
    const bool party = isPassenger || isDriver;
    Json ride = Json::object();
    for (const auto& [key, value] : row.record.items()) {
        if (std::find(std::begin(kDetailWorldKeys), std::end(kDetailWorldKeys), key) == std::end(kDetailWorldKeys)) ride[key] = value;
    }
    // The row's id replaces whatever id the record carried. The defaults after it fill only keys
    // the record lacks, so a stored value wins over them.
    ride["id"] = row.id;
    if (!ride.contains("status")) ride["status"] = "new";
    if (!ride.contains("type")) ride["type"] = 3;
    // What the driver gets, as the lists give it: the price unless the ride says otherwise.
    if (!ride.contains("driver_received_price")) ride["driver_received_price"] = recordNumber(row.record, "price", 0);
    if (ride.contains("voice_msg") && ride["voice_msg"].is_object() && ride["voice_msg"].contains("url")) {
        ride["voice_msg"]["url"] = ctx.world.absoluteUrl(ride["voice_msg"].value("url", ""));
    }
    // Written after the record's keys, so a computed clock replaces a stored value of the same
    // name.
    const Json clocks = rideClockKeys(row, ctx.clock.now());
    for (const auto& [key, value] : clocks.items()) ride[key] = value;
    auto passenger = ctx.world.userById(row.passengerId);
    if (passenger) {
        ride["passenger_user_info"] = partyRecord(ctx, *passenger, viewer, party);
        addLastPosition(ride, "passenger", *passenger);
    }
    auto driver = row.driverId ? ctx.world.userById(row.driverId) : std::nullopt;
    // A driver id alone is not enough: while the ride is still "new" its driver stays out of the
    // answer.
    if (driver && row.status() != "new") {
        ride["driver_user_info"] = partyRecord(ctx, *driver, viewer, party);
        addLastPosition(ride, "driver", *driver);
    }
    if (!ride.contains("notify_drivers_quantity")) ride["notify_drivers_quantity"] = notifiedDriverCount(ctx, row.passengerId);
    // The viewer's own marks: whom it blocked, whether it complained, whether it follows.
    const std::int64_t other = isPassenger ? row.driverId : row.passengerId;
    // For the passenger the other party is the driver; for the driver and for outsiders it is the
    // passenger. A passenger whose ride has no driver has nobody to have blocked, hence 0.
    ride["black_state"] = other != 0 && ctx.world.isBlacklisted(viewer.id, other) ? 1 : 0;
    const Json feedback = row.record.value("feedback_by", Json::array());
    const bool complained = ctx.world.database()
                                .first("SELECT 1 FROM ride_complaints WHERE ride_id = ? AND user_id = ?", {row.id, viewer.id})
                                .has_value();
    // A complaint counts from either source: a row in ride_complaints under the user's id, or the
    // viewer's cid in the record's own "feedback_by" list. That list is erased below, so the
    // viewer learns only about their own complaint.
    const bool marked = feedback.is_array() && std::find(feedback.begin(), feedback.end(), Json(viewer.cid)) != feedback.end();
    ride["feedback_state"] = complained || marked ? 1 : 0;
    ride.erase("feedback_by");
    // The record holds just the ids of the pair; the screen gets the expanded pair instead. When
    // either ride cannot be loaded the key goes away altogether rather than showing half a pair.
    if (ride.contains("multi_ride")) {
        const Json pair = multiRideDetail(ctx, row);
        if (pair.is_null()) ride.erase("multi_ride");
        else ride["multi_ride"] = pair;
    }
    // A stored value is dropped first, so at this point the key is present only for a viewer who
    // follows the passenger, and not for the passenger.
    ride.erase("watch_time");
    if (!isPassenger) {
        auto follow = ctx.world.database().first("SELECT created FROM follows WHERE user_id = ? AND followed_id = ?", {viewer.id, row.passengerId});
        if (follow) ride["watch_time"] = Clock::compactTime(follow->real("created"));
    }
    addFinishedRideKeys(ctx, row, ride);
    return ride;
}

// Type 7 reads the intercity rates, 21 the tourism ones and every other type, including the
// default 3, the same-city ones. A group or "tip" entry that is missing gives an empty object.
Json tipRules(ServerContext& ctx, std::int64_t type) {
    const char* group = type == 7 ? "intercity" : type == 21 ? "tourism" : "same_city";
    return bookingRates(ctx.world).value(group, Json::object()).value("tip", Json::object());
}

Reply getRideOrderDetail(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    if (!r.has("ride_id")) return Reply::fail(kCodeMissingParameter, "缺少参数ride_id");
    auto id = parseInteger(r.param("ride_id"));
    if (!id) return Reply::fail(kCodeBadValue, "订单不存在");
    // Expiry has to run before the load; the other way round the answer could show the status from
    // before it.
    expireRide(ctx, *id);
    auto row = loadRide(ctx.world, *id);
    if (!row) return Reply::fail(kCodeBadValue, "订单不存在");
    const User& viewer = *r.user;
    // Parties skip the block check, so a passenger and driver who blocked each other can still
    // open their shared ride.
    const bool party = viewer.id == row->passengerId || (row->driverId != 0 && viewer.id == row->driverId);
    if (!party && (ctx.world.isBlacklisted(row->passengerId, viewer.id) || ctx.world.isBlacklisted(viewer.id, row->passengerId))) {
        return Reply::fail(kCodeForbidden, "无权查看该订单");
    }
    Json data = {{"ride", detailRide(ctx, *row, viewer)}, {"tip_info", tipRules(ctx, row->type())}, {"same_way_user_imgs", sameWayImages(ctx, *row)}};
    const auto ads = ctx.world.ads("event", std::optional<int>(1), std::string("order"), ctx.clock.now());
    if (!ads.empty()) data["ad_entity"] = ads.front().record;
    // The extra ride is optional: an id that is malformed, unknown, someone else's or in another
    // status leaves "insert_ride_info" out, and the main answer still succeeds.
    if (r.has("insert_ride_id")) {
        auto insertId = parseInteger(r.param("insert_ride_id"));
        if (insertId) expireRide(ctx, *insertId);
        auto own = insertId ? loadRide(ctx.world, *insertId) : std::nullopt;
        const bool mine = own && (own->passengerId == viewer.id || own->driverId == viewer.id);
        if (mine && (own->status() == "replied" || own->status() == "paid")) data["insert_ride_info"] = detailRide(ctx, *own, viewer);
    }
    return Reply::ok("成功", data);
}

}  // namespace

std::int64_t notifiedDriverCount(ServerContext& ctx, std::int64_t passengerId) {
    // Certification sits in each user's driver record, not in a column this query could filter on,
    // so each user is loaded in turn. The cost grows with the number of users, and a failed query
    // counts as 0.
    auto rows = ctx.world.database().query("SELECT id FROM users WHERE id != ? ORDER BY id", {passengerId});
    std::int64_t count = 0;
    for (const DbRow& row : rows.value_or(std::vector<DbRow>{})) {
        auto user = ctx.world.userById(row.integer("id"));
        if (user && recordNumber(user->driver, "allVerified", 0) == 3) ++count;
    }
    return count;
}

void registerRideDetailRoutes(ServerContext& ctx) {
    // The handler keeps a reference to the context, which must therefore outlive the router.
    ctx.router.add("/BookingDriver/getRideOrderDetail", Access::User, [&ctx](ApiRequest& r) { return getRideOrderDetail(ctx, r); });
}

void serveRideShare(ServerContext& ctx, httplib::Server& server) {
    server.Get("/H5/Share/trip", [&ctx](const httplib::Request& req, httplib::Response& res) {
        // Each step hands an empty result to the next, so an id that does not decipher, is not a
        // number or names no ride ends in the same 404 page.
        auto text = desDecryptBase64(req.get_param_value("rcid"), ctx.secrets.clientInfoKey);
        auto id = text ? parseInteger(*text) : std::nullopt;
        auto ride = id ? loadRide(ctx.world, *id) : std::nullopt;
        if (!ride) {
            res.status = 404;
            res.set_content("<html><body><p>行程不存在</p></body></html>", "text/html; charset=utf-8");
            return;
        }
        auto when = Clock::parseCompactTime(recordText(ride->record, "plan_start_time"));
        // Prefers the short address, then the long one, then an empty text. The result goes
        // through escapeHtml below because it is placed inside markup.
        auto address = [&ride](const char* key) {
            const Json place = ride->record.value(key, Json::object());
            return place.is_object() ? place.value("short_address", place.value("long_address", std::string())) : std::string();
        };
        const std::string page = "<html><head><meta charset=\"utf-8\"><title>我的行程</title></head><body><h3>我的行程</h3><p>出发时间：" +
                                 escapeHtml(when ? Clock::displayTime(*when) : std::string()) + "</p><p>起点：" + escapeHtml(address("from_poi")) +
                                 "</p><p>终点：" + escapeHtml(address("to_poi")) + "</p></body></html>";
        res.set_content(page, "text/html; charset=utf-8");
    });
}

}  // namespace simserver
