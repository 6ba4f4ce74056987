/*
 * Builds the JSON answers of the home screens from the world's records, settings and clock.
 * registerHomeRoutes binds each path to a handler, and each handler first lets refuseOtherUser
 * turn the request away. Advertisements reach the answers through adRecords, which selects them
 * and passes each record through withWebBase to complete its addresses. homeInformation gathers
 * the largest answer in two stages: a part for everyone, then counts, routes and nearby drivers
 * for a logged-in user. Only enableDriverBookingRide writes anything back to the world.
 */
#include "tools/simserver/home/HomeModule.h"

#include <algorithm>

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/Requester.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/ride/RideModule.h"
#include "tools/simserver/route/RouteModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

constexpr const char* kWebBaseMark = "{{WEB}}";
// Applies when the "shake_allowance" setting is absent.
constexpr int kDefaultShakeAllowance = 10;
constexpr double kDefaultStartupShowMilliseconds = 3500;

// Keys of the driver record that the home information carries under the same name.
const char* const kHomeDriverKeys[] = {"carPhotoInfos", "driverLicensePhotoInfo", "licensePhotoInfo", "carPhotoInfo",
                                       "driver_info_state"};

// Selects the ads that match at the server clock's present time. A nullopt role or type means that
// the caller names none. The records are copies, so completing their addresses leaves the world's
// ads as they were.
Json adRecords(ServerContext& ctx, const std::string& kind, std::optional<int> role, std::optional<std::string> adType) {
    Json list = Json::array();
    for (const AdRow& ad : ctx.world.ads(kind, role, std::move(adType), ctx.clock.now())) {
        Json record = ad.record;
        // An event without an "_id" gets its 1-based place in the list: with two records already
        // added, the next one gets 3.
        if (kind == "event" && !record.contains("_id")) record["_id"] = list.size() + 1;
        list.push_back(withWebBase(ctx, std::move(record)));
    }
    return list;
}

// A driver record without "allVerified" counts as 0 and so as not certified. The record must be a
// JSON object, since value() throws on other types.
bool isCertifiedDriver(const User& user) { return user.driver.value("allVerified", 0) == 3; }

// The city id of the route's start point, or 0 when the point is no object or carries no id.
long long cityOfRoute(const RouteRow& route) {
    const Json& point = route.record.value("start_point", Json::object());
    return point.is_object() ? point.value("city", Json::object()).value("baidu_city_id", 0LL) : 0LL;
}

// The user's city: the map city id of the home point of the profile, 0 when unknown.
long long cityOfUser(const User& user) {
    // Both levels are checked with is_object() before they are read, because value() throws on a
    // profile entry that holds text, a number or null.
    const Json living = user.profile.value("living_point", Json::object());
    if (!living.is_object()) return 0;
    const Json city = living.value("city", Json::object());
    return city.is_object() ? city.value("baidu_city_id", 0LL) : 0LL;
}

Json homeInformation(ServerContext& ctx, const std::optional<User>& user) {
    Json info = {{"config_version", ctx.world.setting("common_configs").value_or(Json::object()).value("version", 0)},
                 {"onekey_ad_list", adRecords(ctx, "onekey", 1, std::nullopt)},
                 {"onekey_ad_list_d", adRecords(ctx, "onekey", 2, std::nullopt)}};
    // The list may hold several boot ads, but only the first is sent; with none, the key is left
    // out.
    const Json boot = adRecords(ctx, "boot", std::nullopt, std::nullopt);
    if (!boot.empty()) info["boot_ad"] = boot[0];
    if (!user) return info;

    // From here on a user is certain; the early return above has ended the logged-out case.
    info["passenger_todo_count_v3"] = rideList(ctx, *user, "todo").size();
    info["driver_todo_count"] = rideList(ctx, *user, "in_pregress").size();
    const Json& driver = user->driver;
    info["driver_allVerified"] = driver.value("allVerified", 0);
    info["driver_account_status"] = driver.value("account_status", 1);
    if (driver.contains("complaint") && driver["complaint"].is_object()) info["driver_complaint"] = driver["complaint"];
    // Keys missing from the driver record stay missing in the answer instead of appearing as null.
    for (const char* key : kHomeDriverKeys) {
        if (driver.contains(key)) info[key] = driver[key];
    }
    // The text default makes value() read text, so these flags must be strings in the record; a
    // number would throw.
    info["car_photo"] = driver.value("havecarphoto", "0");
    info["havelicensephoto"] = driver.value("havelicensephoto", "0");
    info["havedriverlicensephoto"] = driver.value("havedriverlicensephoto", "0");

    Json cityRoutes = Json::array(), intercityRoutes = Json::array();
    // Routes of any type other than kRouteTypeIntercity count as city routes. Each group is sent
    // only when it has entries.
    for (const RouteRow& route : liveRoutes(ctx, user->id)) {
        Json entry = {{"id", route.id}, {"plan_start_time", route.record.value("plan_start_time", "")}};
        (route.routeType == kRouteTypeIntercity ? intercityRoutes : cityRoutes).push_back(std::move(entry));
    }
    if (!cityRoutes.empty()) info["driver_city_infos"] = cityRoutes;
    if (!intercityRoutes.empty()) info["driver_intercity_infos"] = intercityRoutes;

    // Certified drivers (the user aside) with a live route from the user's city, and their avatars.
    const long long city = cityOfUser(*user);
    long long drivers = 0;
    Json avatars = Json::array();
    // DISTINCT keeps a driver with several routes from being counted twice, and the order keeps
    // the avatars in the same sequence between requests. The query only narrows the candidates;
    // liveRoutes decides below. A failed query counts as no rows.
    auto rows = ctx.world.database().query("SELECT DISTINCT user_id FROM routes WHERE cancelled = 0 ORDER BY user_id");
    for (const DbRow& row : rows.value_or(std::vector<DbRow>{})) {
        auto other = ctx.world.userById(row.integer("user_id"));
        if (!other || other->id == user->id || !isCertifiedDriver(*other)) continue;
        const auto live = liveRoutes(ctx, other->id);
        // An unknown user city (0) accepts a start in any city, yet the driver still needs one
        // live route, as any_of is false for an empty list. For city 5, a driver with routes from
        // 5 and 7 counts once, and a route of unknown city does not match.
        const bool fromCity = std::any_of(live.begin(), live.end(), [&](const RouteRow& r) { return city == 0 || cityOfRoute(r) == city; });
        if (!fromCity) continue;
        // The drawn avatar's number follows the place in the whole list, photos included: places
        // 0, 1 and 2 give avatar_1 to avatar_3, and place 3 gives avatar_1 again.
        ++drivers;
        // A driver without a photo of their own shows one of the drawn avatars.
        avatars.push_back(other->logoUrl.empty() ? ctx.webBase + "/images/avatar_" + std::to_string(avatars.size() % 3 + 1) + ".png"
                                                 : ctx.world.absoluteUrl(other->logoUrl));
    }
    info["drivers_count"] = drivers;
    info["nearby_user_avatars"] = avatars;
    const int allowance = ctx.world.setting("shake_allowance").value_or(Json(kDefaultShakeAllowance)).get<int>();
    const int shaken = ctx.world.shakesSince(user->id, Clock::startOfDay(ctx.clock.now()));
    // Despite the key's name this is what remains for today, not what was used: an allowance of 10
    // with 3 shakes gives 7, and with 12 shakes gives 0.
    info["today_shake_times"] = std::max(0, allowance - shaken);
    return info;
}

Reply getUserHomeInfo(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    // Logged out: the ads and the configuration's version only.
    Json info = homeInformation(ctx, r.user);
    // The scenario may set keys of the information outright.
    if (auto extra = ctx.world.setting("home_info"); extra && extra->is_object()) {
        // Applied last, so these keys win over the computed ones, for logged-out requests too. A
        // value replaces the whole entry without merging, and does not pass through withWebBase.
        for (const auto& [key, value] : extra->items()) info[key] = value;
    }
    return Reply::ok("成功", {{"info", info}});
}

Reply getSysEventList(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    // Without "role", the role the client information reports (the companion feeds send none).
    std::string roleText = r.param("role");
    // A "role" in the request wins even when its value is invalid; the client information is
    // consulted only when the parameter is absent.
    if (!r.has("role") && r.clientInfo.is_object() && r.clientInfo.contains("role")) {
        const auto& infoRole = r.clientInfo["role"];
        // The role may arrive as text or as a number. dump() would put quotes around text, which
        // parseInteger should not get, so only other types use it: the number 2 becomes "2".
        roleText = infoRole.is_string() ? infoRole.get<std::string>() : infoRole.dump();
    }
    auto role = parseInteger(roleText);
    if (!role || (*role != 1 && *role != 2)) return Reply::fail(kCodeBadValue, "role无效");
    const Json list = adRecords(ctx, "event", static_cast<int>(*role), r.param("ad_type"));
    return Reply::ok("成功", {{"list", list}, {"total_count", list.size()}});
}

Reply getStartupPageUrl(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    Json pages = adRecords(ctx, "startup", std::nullopt, std::nullopt);
    double showTime = kDefaultStartupShowMilliseconds;
    // A setting that is missing or not a number leaves the default in place.
    if (auto setting = ctx.world.setting("startup_show_time"); setting && setting->is_number()) showTime = setting->get<double>();
    return Reply::ok("成功", {{"startupPages", pages}, {"show_time", showTime}});
}

// Reads r.user without a check, so its route must stay registered with Access::User; OptionalUser
// can let a request through without a user. The change is made on a copy and counts only once
// saveUser succeeds.
Reply enableDriverBookingRide(ServerContext& ctx, ApiRequest& r) {
    if (auto refused = refuseOtherUser(r)) return *refused;
    User user = *r.user;
    user.profile["driver_booking_ride_enabled"] = "Y";
    if (!ctx.world.saveUser(user)) return Reply::fail(kCodeBadValue, "保存失败");
    return Reply::ok("成功");
}

}  // namespace

// Walks the value recursively: texts are rewritten, objects and arrays are entered, and numbers,
// booleans and null come back as they are. Object keys are not touched.
Json withWebBase(const ServerContext& ctx, Json value) {
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        // rfind from position 0 matches only at the very start. "{{WEB}}/a.png" loses the 7
        // characters of the mark and becomes webBase followed by "/a.png"; any other text goes to
        // absoluteUrl.
        if (text.rfind(kWebBaseMark, 0) == 0) return ctx.webBase + text.substr(std::char_traits<char>::length(kWebBaseMark));
        return ctx.world.absoluteUrl(text);
    }
    if (value.is_object() || value.is_array()) {
        for (auto& item : value) item = withWebBase(ctx, std::move(item));
    }
    return value;
}

void registerHomeRoutes(ServerContext& ctx) {
    // The stored callback keeps a reference to the context, which must therefore outlive the
    // router's use of it. The handler pointer is captured by value because this parameter is gone
    // once the helper returns.
    auto route = [&ctx](const char* path, Access access, Reply (*handler)(ServerContext&, ApiRequest&)) {
        ctx.router.add(path, access, [&ctx, handler](ApiRequest& r) { return handler(ctx, r); });
    };
    route("/User/getUserHomeInfo", Access::OptionalUser, getUserHomeInfo);
    route("/Menu/getSysEventList", Access::OptionalUser, getSysEventList);
    route("/User/getStartupPageUrl", Access::OptionalUser, getStartupPageUrl);
    route("/User/enableDriverBookingRide", Access::User, enableDriverBookingRide);
}

}  // namespace simserver
