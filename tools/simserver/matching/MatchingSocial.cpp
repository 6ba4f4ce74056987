// Drivers' line subscriptions, the passengers a driver follows, and shake a driver.

#include <algorithm>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/matching/MatchingLists.h"
#include "tools/simserver/matching/MatchingModule.h"
#include "tools/simserver/matching/MatchingRules.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// ---- Lines ----

// One end of a line from "start_..." or "end_..." parameters; a refusal when one is missing or
// does not parse.
std::optional<Reply> linePoint(const ApiRequest& r, const std::string& side, Json& point) {
    // "_long_address" is left out of the required keys although it is stored below.
    for (const char* key : {"_longitude", "_latitude", "_address", "_baidu_city_id"}) {
        if (!r.has(side + key)) return Reply::fail(kCodeMissingParameter, "缺少参数" + side + key);
    }
    auto place = placeOf(Json{{"latitude", r.param(side + "_latitude")}, {"longitude", r.param(side + "_longitude")}});
    if (!place) return Reply::fail(kCodeBadValue, "位置无效");
    auto city = parseInteger(r.param(side + "_baidu_city_id"));
    if (!city) return Reply::fail(kCodeBadValue, side + "_baidu_city_id无效");
    // Coordinates are kept as the texts that were sent, once placeOf has accepted them, but the
    // city id is stored as an integer, so subscribeLine compares cities by number and not by
    // spelling.
    point = {{"latitude", r.param(side + "_latitude")},
             {"longitude", r.param(side + "_longitude")},
             {"short_address", r.param(side + "_address")},
             {"long_address", r.param(side + "_long_address")},
             {"baidu_city_id", *city}};
    return std::nullopt;
}

// Serves both kinds of line. `intercity` decides the same-city refusal, the stored flag and the
// name of the id in the reply. Every check comes before the insert, so a refused request leaves no
// row.
Reply subscribeLine(ServerContext& ctx, ApiRequest& r, bool intercity) {
    if (auto refused = matchingCaller(ctx, r)) return *refused;
    if (!r.has("plan_start_time")) return Reply::fail(kCodeMissingParameter, "缺少参数plan_start_time");
    // Only the format and the calendar date are checked; a departure already past is accepted.
    if (!compactTimeSeconds(r.param("plan_start_time"))) return Reply::fail(kCodeBadValue, "出发时间无效");
    Json start, end;
    if (auto refused = linePoint(r, "start", start)) return *refused;
    if (auto refused = linePoint(r, "end", end)) return *refused;
    if (intercity && start["baidu_city_id"] == end["baidu_city_id"]) return Reply::fail(kCodeBadValue, "城际路线的起点和终点不能在同一城市");
    const Json record = {{"plan_start_time", r.param("plan_start_time")}, {"start_point", start}, {"end_point", end}};
    auto& db = ctx.world.database();
    // Held until the function returns, so the id read by lastInsertId() belongs to this insert and
    // not to one made by another request in between.
    auto guard = db.lock();
    if (!db.run("INSERT INTO lines (user_id, intercity, record, created) VALUES (?, ?, ?, ?)",
                {r.user->id, std::int64_t{intercity ? 1 : 0}, record.dump(), ctx.clock.now()})) {
        return Reply::fail(kCodeBadValue, "路线无法保存");
    }
    return Reply::ok("成功", {{intercity ? "driver_intercity_line_id" : "driver_city_line_id", db.lastInsertId()}});
}

// ---- Follows ----

// "passenger_cid": one cid or several joined by ";"; each must name a user.
std::optional<Reply> followedUsers(ServerContext& ctx, const ApiRequest& r, std::vector<User>& users) {
    // Resolves the whole list before its callers change anything, so one unknown cid refuses the
    // request with no follow touched. A cid given twice appears twice in `users`, and both callers
    // cope with that.
    if (!r.has("passenger_cid")) return Reply::fail(kCodeMissingParameter, "缺少参数passenger_cid");
    const std::string text = r.param("passenger_cid");
    std::size_t at = 0;
    while (at <= text.size()) {
        // find() gives npos after the last ";". min() caps it at the text's length, since npos + 1
        // would wrap to 0 and start the loop over.
        const std::size_t next = std::min(text.find(';', at), text.size());
        const std::string cid = text.substr(at, next - at);
        at = next + 1;
        // Skips the empty pieces left by a doubled or trailing ";": "a;" yields "a" and then an
        // empty piece at index 2. A text of separators alone leaves `users` empty and is refused
        // below.
        if (cid.empty()) continue;
        auto user = ctx.world.userByCid(cid);
        if (!user) return Reply::fail(kCodeBadValue, "用户不存在");
        if (user->id == r.user->id) return Reply::fail(kCodeBadValue, "不能关注自己");
        users.push_back(std::move(*user));
    }
    if (users.empty()) return Reply::fail(kCodeBadValue, "passenger_cid无效");
    return std::nullopt;
}

// Passengers already followed are skipped before the limit is looked at, so repeating a follow
// succeeds even when the list is full.
Reply addWatchedPassenger(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = matchingCaller(ctx, r)) return *refused;
    std::vector<User> users;
    if (auto refused = followedUsers(ctx, r, users)) return *refused;
    // A scenario may set a smaller list.
    const auto setLimit = ctx.world.setting("follow_limit");
    // A setting that is absent or not a number leaves the limit at kFollowLimit.
    const std::int64_t limit = setLimit && setLimit->is_number() ? setLimit->get<std::int64_t>() : kFollowLimit;
    auto& db = ctx.world.database();
    // Covers the lookup, the count and the insert together, so two requests can't both see the
    // last free place and take it.
    auto guard = db.lock();
    for (const User& user : users) {
        if (db.first("SELECT 1 AS one FROM follows WHERE user_id = ? AND followed_id = ?", {r.user->id, user.id})) continue;
        // Counted afresh on each turn so that rows added by this very loop are included: with a
        // limit of 100 and 99 followed, the first new passenger fits and the second gets the
        // refusal.
        auto count = db.first("SELECT COUNT(*) AS n FROM follows WHERE user_id = ?", {r.user->id});
        if (count && count->integer("n") >= limit) return Reply::fail(kCodeFollowListFull, "您的关注人数已满");
        db.run("INSERT INTO follows (user_id, followed_id, created) VALUES (?, ?, ?)", {r.user->id, user.id, ctx.clock.now()});
    }
    return Reply::ok("关注成功");
}

Reply removeWatchedPassenger(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = matchingCaller(ctx, r)) return *refused;
    std::vector<User> users;
    if (auto refused = followedUsers(ctx, r, users)) return *refused;
    auto& db = ctx.world.database();
    // One guard spans both loops, so the follows just checked are still there when they are
    // deleted.
    auto guard = db.lock();
    // All or nothing: every cid must be one the caller follows.
    for (const User& user : users) {
        if (!db.first("SELECT 1 AS one FROM follows WHERE user_id = ? AND followed_id = ?", {r.user->id, user.id}))
            return Reply::fail(kCodeBadValue, "未关注该用户");
    }
    // A cid listed twice passed the check above both times; its second DELETE simply matches no
    // row.
    for (const User& user : users) db.run("DELETE FROM follows WHERE user_id = ? AND followed_id = ?", {r.user->id, user.id});
    return Reply::ok("已取消关注");
}

Reply getWatchedPassengers(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = matchingCaller(ctx, r)) return *refused;
    Json passengers = Json::array();
    // Oldest follow first, with the id as tie-break so that the order stays the same between
    // calls.
    auto rows = ctx.world.database().query("SELECT followed_id FROM follows WHERE user_id = ? ORDER BY created, followed_id", {r.user->id});
    for (const DbRow& row : std::move(rows).value_or(std::vector<DbRow>{})) {
        auto user = ctx.world.userById(row.integer("followed_id"));
        // A follow whose user can't be loaded is left out of the list; its row is not removed.
        if (!user) continue;
        // Gender is kept as text but sent as a number: "1" and "2" become 1 and 2, and anything
        // else becomes 0.
        passengers.push_back({{"passenger_cid", user->cid},
                              {"passenger_nick_name", user->name},
                              {"passenger_gender", user->gender == "1" ? 1 : user->gender == "2" ? 2 : 0},
                              {"passenger_image_url", ctx.world.absoluteUrl(user->logoUrl)}});
    }
    return Reply::ok("", {{"passengers", passengers}});
}

// ---- Shake a driver ----

int shakeAllowance(ServerContext& ctx) {
    // Read again for each shake, so a changed setting counts at once. Anything but a number falls
    // back to the default.
    auto set = ctx.world.setting("shake_allowance");
    return set && set->is_number() ? set->get<int>() : kShakeDefaultAllowance;
}

Json shakeDriverRecord(ServerContext& ctx, const User& driver) {
    const Json& personality = driver.personality;
    const Json& profile = driver.profile;
    // Zero, the value used when the profile has no industry, and negative ids are sent as an empty
    // text, not as "0".
    const std::int64_t industry = static_cast<std::int64_t>(recordNumber(profile, "industry_id", 0));
    return {{"driver_cid", driver.cid},
            {"driver_image_url", ctx.world.absoluteUrl(driver.logoUrl)},
            {"driver_big_image_url", ctx.world.absoluteUrl(driver.bigLogoUrl.empty() ? driver.logoUrl : driver.bigLogoUrl)},
            {"driver_nick_name", driver.name},
            {"driver_gender", driver.gender == "1" ? 1 : driver.gender == "2" ? 2 : 0},
            {"car_brand_name", recordText(driver.driver, "cartypename")},
            {"industry", industry > 0 ? std::to_string(industry) : std::string()},
            {"driver_personality",
             {{"ageSection", recordText(personality, "ageSection")},
              {"homeTown", recordText(personality, "homeTown")},
              {"profession", recordText(personality, "profession")}}},
            {"invite_time", ""}};
}

// Each accepted call uses up one shake, whether or not a driver turns up. Calls refused by
// matchingCaller or by the allowance use none.
Reply shakeADriver(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = matchingCaller(ctx, r)) return *refused;
    auto& db = ctx.world.database();
    // Taken before the count and held through the insert, so two simultaneous shakes can't both
    // spend the last one.
    auto guard = db.lock();
    const double now = ctx.clock.now();
    // The same start of day bounds both the count and the "shown already" test, so the allowance
    // and the pool of drivers renew at the same moment.
    const double today = Clock::startOfDay(now);
    const int used = ctx.world.shakesSince(r.user->id, today);
    const int allowance = shakeAllowance(ctx);
    if (used >= allowance) return Reply::fail(kCodeBadValue, "今天摇太多了，明儿再来吧！");
    // A same-way driver by the user's home and work, not shown yet today.
    std::optional<User> found;
    auto home = placeOf(r.user->profile.value("living_point", Json()));
    auto work = placeOf(r.user->profile.value("working_point", Json()));
    // Without a usable home and work no search is made, but the shake goes on as one that found
    // nobody.
    if (home && work) {
        // Takes the first candidate not yet shown today, so the order in which
        // sameWayDriverCandidates returns them decides who appears.
        for (User& driver : sameWayDriverCandidates(ctx, *r.user, *home, *work)) {
            if (db.first("SELECT 1 AS one FROM shakes WHERE user_id = ? AND driver_id = ? AND time >= ?", {r.user->id, driver.id, today}))
                continue;
            found = std::move(driver);
            break;
        }
    }
    // Driver id 0 stands for a shake that found nobody. The row is written all the same, because
    // the rows are what the allowance is counted from.
    db.run("INSERT INTO shakes (user_id, driver_id, time) VALUES (?, ?, ?)", {r.user->id, found ? found->id : std::int64_t{0}, now});
    Json driverInfo = found ? shakeDriverRecord(ctx, *found) : Json{{"driver_cid", ""}};
    // `used` was read before this shake was stored, hence the extra 1: with an allowance of 10 and
    // 3 used, 6 remain.
    return Reply::ok("成功", {{"today_shake_times", std::max(0, allowance - used - 1)}, {"exists", found ? 1 : 0}, {"driver_info", driverInfo}});
}

}  // namespace

// The single entry point for the matching paths: it also registers those of the two list files.
void registerMatchingRoutes(ServerContext& ctx) {
    registerMatchingListRoutes(ctx);
    registerMatchingRouteListRoutes(ctx);
    auto route = [&ctx](const char* path, std::function<Reply(ServerContext&, ApiRequest&)> handler) {
        // `handler` is copied into the stored lambda because the parameter is gone once this
        // helper returns. `ctx` is held by reference and must outlive the router's use of it.
        // Access::User goes with handlers that dereference r.user without testing it.
        ctx.router.add(path, Access::User, [&ctx, handler](ApiRequest& r) { return handler(ctx, r); });
    };
    // Wrapped in lambdas because subscribeLine takes a third argument; the flag is the whole
    // difference between the two paths.
    route("/BookingDriver/subscribeCityLine", [](ServerContext& c, ApiRequest& r) { return subscribeLine(c, r, false); });
    route("/BookingDriver/subscribeInterCityLine", [](ServerContext& c, ApiRequest& r) { return subscribeLine(c, r, true); });
    route("/BookingDriver/addWatchedPassenger", addWatchedPassenger);
    route("/BookingDriver/removeWatchedPassenger", removeWatchedPassenger);
    route("/BookingDriver/getWatchedPassengers", getWatchedPassengers);
    route("V3/BookingPassenger/shakeADriver", shakeADriver);
}

}  // namespace simserver
