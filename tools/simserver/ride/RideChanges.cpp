/*
 * Handles the driver's bid for a ride and the passenger's edits to a ride still waiting for one.
 * Bids are only parsed here and handed to grabPairedRide, which decides them. Edits load the ride
 * under the database lock, change that copy field by field and store it once at the end, so a
 * refusal halfway discards the earlier changes. The price is settled before the 1+1 prices,
 * because those are derived from it.
 */
#include "tools/simserver/ride/RideChanges.h"

#include <algorithm>
#include <cmath>

#include "tools/simserver/booking/BookingPrices.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/ride/RidePairs.h"
#include "tools/simserver/ride/RideStates.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// "user_cid", when given, names the session's own user.
std::optional<Reply> rideChangeOtherUser(const ApiRequest& r) {
    if (r.has("user_cid") && r.param("user_cid") != r.user->cid) return Reply::fail(kCodeForbidden, "无权操作");
    return std::nullopt;
}

// Both bid routes end here and differ in the intercity flag alone. An unreadable last_ride_id is
// refused, while an unreadable from_type is passed on as if it had not been given.
Reply bidRide(ServerContext& ctx, ApiRequest& r, bool intercity) {
    if (auto refused = rideChangeOtherUser(r)) return *refused;
    auto id = parseInteger(r.param("ride_id"));
    if (!r.has("ride_id")) return Reply::fail(kCodeMissingParameter, "缺少参数ride_id");
    if (!id) return Reply::fail(kCodeBadValue, "ride_id无效");
    std::optional<std::int64_t> last, fromType;
    if (r.has("last_ride_id")) {
        last = parseInteger(r.param("last_ride_id"));
        if (!last) return Reply::fail(kCodeBadValue, "last_ride_id无效");
    }
    if (r.has("from_type")) fromType = parseInteger(r.param("from_type"));
    return grabPairedRide(ctx, *id, *r.user, intercity, last, fromType);
}

// While the ride is "new", any of: "multi_ride" "1" (same city: the 1+1 prices), "tip_price"
// (the whole thanks fee on the group's scale, not below the fee already added; the price
// becomes the suggested price plus the fee), "initiator_comment" (up to 200 UTF-16 units, in
// both comment keys). Every value is checked before anything is stored.
Reply updateBookingRide(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = rideChangeOtherUser(r)) return *refused;
    if (!r.has("ride_id")) return Reply::fail(kCodeMissingParameter, "缺少参数ride_id");
    auto id = parseInteger(r.param("ride_id"));
    if (!id) return Reply::fail(kCodeBadValue, "ride_id无效");
    auto guard = ctx.world.database().lock();
    // Runs before the ride is loaded, so that the status tested below already reflects an expiry.
    expireRide(ctx, *id);
    auto ride = loadRide(ctx.world, *id);
    if (!ride) return Reply::fail(kCodeBadValue, "订单不存在");
    if (ride->passengerId != r.user->id) return Reply::fail(kCodeForbidden, "无权修改该订单");
    const bool multi = r.has("multi_ride"), tip = r.has("tip_price"), comment = r.has("initiator_comment");
    if (!multi && !tip && !comment) return Reply::fail(kCodeMissingParameter, "缺少参数multi_ride");
    if (ride->status() != "new") return Reply::fail(kCodeBadValue, "订单状态已变化");
    const std::int64_t type = ride->type();
    Json data = {{"ride_id", ride->id}};
    if (multi) {
        if (r.param("multi_ride") != "1") return Reply::fail(kCodeBadValue, "multi_ride无效");
        if (type != 1 && type != 2 && type != 3) return Reply::fail(kCodeBadValue, "只有市内订单可以1+1");
    }
    if (tip) {
        auto fee = parseInteger(r.param("tip_price"));
        // Types other than 7 and 21 use the same_city scale. If the rates hold no such table, the
        // limits fall back to 0 and only a fee of 0 passes.
        const Json rules = bookingRates(ctx.world).value(type == 7 ? "intercity" : type == 21 ? "tourism" : "same_city", Json::object()).value("tip", Json::object());
        // A step below 1 is raised to 1, as the remainder below would otherwise divide by zero.
        const long long low = rules.value("min", 0), high = rules.value("max", 0), step = std::max(1LL, rules.value("incrby", 1LL));
        const double suggest = recordNumber(ride->record, "suggest_price", 0);
        // The fee already added is derived from the prices, not read from tip_price: a suggested
        // 30 and a price of 35 give 5. A ride without a price falls back to the suggested one,
        // giving 0.
        const double added = recordNumber(ride->record, "price", suggest) - suggest;
        // Steps count from the minimum, not from zero: with min 2, max 20 and incrby 3, a fee of 8
        // passes, while 6 fails because (6 - 2) % 3 is 1.
        if (!fee || *fee < low || *fee > high || (*fee - low) % step != 0) return Reply::fail(kCodeBadValue, "感谢费不正确");
        // The small margin absorbs floating-point error in the subtraction, so sending the same
        // fee again is not taken for a reduction.
        if (static_cast<double>(*fee) + 1e-6 < added) return Reply::fail(kCodeBadValue, "感谢费不能减少");
        ride->record["tip_price"] = *fee;
        // The new fee replaces the old one instead of adding to it: with a suggested 30 and an
        // earlier fee of 5, a fee of 8 gives 38, not 43. The result is rounded to cents.
        ride->record["price"] = std::round((suggest + static_cast<double>(*fee)) * 100) / 100;
        data["price"] = ride->record["price"];
    }
    if (comment) {
        const std::string text = r.param("initiator_comment");
        if (utf16Length(text) > 200) return Reply::fail(kCodeBadValue, "留言最多200个字");
        ride->record["initiator_comment"] = text;
        ride->record["origin_initiator_comment"] = text;
    }
    // 1+1 prices follow the price as it now stands.
    if (multi) {
        ride->record["mride_price_info"] = multiRidePrices(recordNumber(ride->record, "price", 0));
        data["mride_price_info"] = ride->record["mride_price_info"];
    }
    if (!storeRide(ctx.world, *ride)) return Reply::fail(kCodeBadValue, "订单无法保存");
    return Reply::ok("成功", data);
}

}  // namespace

Json multiRidePrices(double price) {
    // The saving is taken from the already rounded shared price, so the two figures add up to the
    // price: for 20.00 and a shared price of 13.33 it is 6.67.
    const double mride = std::round(price * kMultiRidePriceShare * 100) / 100;
    return {{"mride_price", mride}, {"mride_save_price", std::round((price - mride) * 100) / 100}};
}

void registerRideChangeRoutes(ServerContext& ctx) {
    ctx.router.add("/BookingDriver/bidBookingRide", Access::User, [&ctx](ApiRequest& r) { return bidRide(ctx, r, false); });
    ctx.router.add("/BookingDriver/bidBookingInterCityRide", Access::User, [&ctx](ApiRequest& r) { return bidRide(ctx, r, true); });
    ctx.router.add("/BookingPassenger/updateBookingRide", Access::User, [&ctx](ApiRequest& r) { return updateBookingRide(ctx, r); });
}

}  // namespace simserver
