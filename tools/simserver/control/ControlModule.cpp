/*
 * Answers the "/__sim" control calls, with which scripts inspect and change the simulated world
 * from outside the app's own interface. serveControl binds a table of paths to handlers and wraps
 * each one in the same gate: the interface must be on and the body, if there is one, a JSON
 * object. A handler then finds its user, checks its parameters, works through the shared context
 * (world, clock, router) and replies through answerControl. Booking, grabbing and pushing go
 * through shared operations of the server rather than direct edits of stored rows.
 */
#include "tools/simserver/control/ControlModule.h"

#include <sqlite3.h>

#include <httplib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>

#include "tools/simserver/account/AccountModule.h"
#include "tools/simserver/booking/BookingWorld.h"
#include "tools/simserver/certification/CertificationModule.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/hotpatch/HotPatchBundle.h"
#include "tools/simserver/matching/MatchingRules.h"
#include "tools/simserver/media/TestPictures.h"
#include "tools/simserver/core/Scenario.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/push/PushModule.h"
#include "tools/simserver/ride/RideStates.h"
#include "tools/simserver/route/RouteModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// Scripts read the result from "code" in the body, as the HTTP status changes only when the
// interface is off. "code" and "message" are written last, so they replace keys of the same name
// in the body.
void answerControl(httplib::Response& res, int code, const std::string& message, Json body = Json::object()) {
    body["code"] = code;
    body["message"] = message;
    if (code == kCodeControlOff) res.status = 403;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

// A text "cid" decides alone: when it names no user, the "phone" beside it is not tried. No user
// is also the answer when neither key is a text.
std::optional<User> controlUserNamed(ServerContext& ctx, const Json& body) {
    if (body.contains("cid") && body["cid"].is_string()) return ctx.world.userByCid(body["cid"].get<std::string>());
    if (body.contains("phone") && body["phone"].is_string()) return ctx.world.userByPhone(body["phone"].get<std::string>());
    return std::nullopt;
}

using ControlHandler = void (*)(ServerContext&, const Json&, const httplib::Request&, httplib::Response&);

void controlStatus(ServerContext& ctx, const Json&, const httplib::Request&, httplib::Response& res) {
    answerControl(res, kCodeOk, "ok",
           {{"users", ctx.world.userCount()},
            {"offset", ctx.clock.offset()},
            {"time", Clock::displayTime(ctx.clock.now())},
            {"now", ctx.clock.now()},
            {"api", ctx.apiBase},
            {"web", ctx.webBase},
            {"last_push", ctx.world.lastPushSeq()}});
}

void controlOutbox(ServerContext& ctx, const Json&, const httplib::Request& req, httplib::Response& res) {
    Json list = Json::array();
    for (const auto& m : ctx.world.outbox(req.get_param_value("phone"))) {
        list.push_back({{"phone", m.phone}, {"type", m.type}, {"code", m.code}, {"text", m.text}, {"time", Clock::displayTime(m.time)}});
    }
    answerControl(res, kCodeOk, "ok", {{"messages", list}});
}

// The payload is handed on as it was given, without a check of its keys, so a script can try out
// pushes the server itself would not send. A user without a device is no error: the code is ok and
// "devices" is 0.
void controlPush(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    auto user = controlUserNamed(ctx, body);
    if (!user) return answerControl(res, kCodeNoAccount, "no user with that phone or cid");
    const std::string kind = body.value("kind", "message");
    if (kind != "message" && kind != "notification") return answerControl(res, kCodeBadValue, "kind is message or notification");
    if (!body.contains("payload") || !body["payload"].is_object()) return answerControl(res, kCodeBadValue, "payload must be a JSON object");
    const int devices = sendPush(ctx, user->id, kind, body["payload"]);
    answerControl(res, kCodeOk, devices ? "ok" : "the user has no device", {{"devices", devices}});
}

void controlClock(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    // Gives a value only for a finite number of less than 100 years of 365 days either way, that
    // is 3,153,600,000 seconds, which keeps the clock within dates that can be shown.
    auto seconds = [&](const char* key) -> std::optional<double> {
        if (!body.contains(key) || !body[key].is_number()) return std::nullopt;
        const double v = body[key].get<double>();
        return std::isfinite(v) && std::fabs(v) < 100.0 * 365 * 86400 ? std::optional(v) : std::nullopt;
    };
    // "offset" sets the distance from real time, "advance" moves on from the present one. When
    // both are given and the offset is usable, the advance is ignored.
    if (auto offset = seconds("offset")) ctx.clock.setOffset(*offset);
    else if (auto advance = seconds("advance")) ctx.clock.advance(*advance);
    else return answerControl(res, kCodeBadValue, "give \"offset\" or \"advance\" in seconds");
    // Orders whose waiting window the move passed are cancelled now.
    expireRides(ctx);
    answerControl(res, kCodeOk, "ok", {{"offset", ctx.clock.offset()}, {"time", Clock::displayTime(ctx.clock.now())}});
}

// The old world is gone and the clock offset is back to 0 before the scenario is looked at, so an
// error about the scenario does not bring the earlier state back.
void controlReset(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    if (!ctx.world.reset()) return answerControl(res, 500, "the world could not be emptied");
    ctx.clock.setOffset(0);
    if (body.contains("scenario")) {
        const Json& scenario = body["scenario"];
        // A text names a scenario file; any other value is taken as the scenario itself.
        auto error = scenario.is_string() ? loadScenarioFile(ctx.world, scenario.get<std::string>()) : loadScenario(ctx.world, scenario);
        if (error) return answerControl(res, kCodeBadValue, *error);
    }
    answerControl(res, kCodeOk, "ok");
}

// Loads into the world as it stands, without the emptying that controlReset does first. The body
// is the scenario itself unless it has a text "file".
void controlScenario(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    auto error = body.contains("file") && body["file"].is_string() ? loadScenarioFile(ctx.world, body["file"].get<std::string>())
                                                                    : loadScenario(ctx.world, body);
    if (error) return answerControl(res, kCodeBadValue, *error);
    answerControl(res, kCodeOk, "ok");
}

void controlRevoke(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    auto user = controlUserNamed(ctx, body);
    if (!user) return answerControl(res, kCodeNoAccount, "no user with that phone or cid");
    answerControl(res, kCodeOk, "ok", {{"revoked", ctx.world.revokeSessions(user->id)}});
}

// Opens a session for the user without the login steps, so a script can call the app's interface
// with the token straight away. The user record is built from the session's own user and carries
// the same token.
void controlSession(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    auto user = controlUserNamed(ctx, body);
    if (!user) return answerControl(res, kCodeNoAccount, "no user with that phone or cid");
    const Session s = ctx.world.createSession(*user);
    answerControl(res, kCodeOk, "ok", {{"cid", user->cid}, {"token", s.token}, {"userinfo", ctx.world.userRecord(s.user, s.token)}});
}

void controlSms(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    const std::string phone = body.value("phone", "");
    const std::string text = body.value("text", "");
    if (!isMobileNumber(phone) || text.empty()) return answerControl(res, kCodeBadValue, "give \"phone\" and \"text\"");
    // A text that matches no code is still answered with the ok code; scripts tell the two cases
    // apart by "accepted".
    const int accepted = ctx.world.receiveUpstreamSms(phone, text);
    answerControl(res, kCodeOk, accepted ? "ok" : "no upstream code matched", {{"accepted", accepted}});
}

// What the phone's carrier delivers when the app's SMS composer sends: a message to the upstream
// number counts for the phone whose live upstream code it names (the simulated phone's own
// number is not known); any other recipient is no one the operator hears.
void controlCarrier(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    const std::string to = body.value("to", "");
    const std::string text = body.value("text", "");
    if (to.empty() || text.empty()) return answerControl(res, kCodeBadValue, "give \"to\" and \"text\"");
    // A message to another number is a normal event for a carrier, so it is answered as ok with
    // nothing accepted.
    if (to != kUpstreamSmsNumber) return answerControl(res, kCodeOk, "not the upstream number", {{"accepted", 0}});
    const int accepted = ctx.world.receiveUpstreamSmsNamingCodes(text);
    answerControl(res, kCodeOk, accepted ? "ok" : "no upstream code matched", {{"accepted", accepted}});
}

void controlUser(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    // The body becomes a scenario with a single user, so a user made here passes the same loading
    // and checks as one from a scenario file.
    if (auto error = loadScenario(ctx.world, Json{{"users", Json::array({body})}})) return answerControl(res, kCodeBadValue, *error);
    // The loader returns only an error text, so the new user's cid is found through the phone.
    auto made = ctx.world.userByPhone(body.value("phone", ""));
    answerControl(res, kCodeOk, "ok", {{"cid", made ? made->cid : std::string()}});
}

void controlRequests(ServerContext& ctx, const Json&, const httplib::Request& req, httplib::Response& res) {
    // A missing or unreadable "after" counts as 0.
    const long long after = parseInteger(req.get_param_value("after")).value_or(0);
    // The filter is brought to the router's canonical form before it is compared with the recorded
    // paths, so the caller need not know that form. An empty path filters nothing.
    const std::string path = req.has_param("path") ? Router::canonicalPath(req.get_param_value("path")) : std::string();
    Json list = Json::array();
    for (const auto& r : ctx.router.recentRequests(after)) {
        if (!path.empty() && r.path != path) continue;
        list.push_back({{"seq", r.seq}, {"path", r.path}, {"code", r.code}, {"cid", r.cid}});
    }
    answerControl(res, kCodeOk, "ok", {{"requests", list}});
}

// Marks let two scripts driving two apps against one world wait for each other: one sets a
// name, the other waits until it is set. They live in the world, so a reset clears them.
void controlSetMark(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    const std::string name = body.value("name", "");
    if (name.empty()) return answerControl(res, kCodeBadValue, "give \"name\"");
    // The prefix keeps marks apart from the other settings in the same store, such as
    // "version_info". Setting a mark again changes nothing for those who wait for it.
    if (!ctx.world.setSetting("mark:" + name, true)) return answerControl(res, 500, "the mark could not be kept");
    answerControl(res, kCodeOk, "ok");
}

void controlMark(ServerContext& ctx, const Json&, const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.get_param_value("name");
    if (name.empty()) return answerControl(res, kCodeBadValue, "give \"name\"");
    // Whether the setting exists is what counts, not its value. The call answers at once, so a
    // waiting script has to ask again until it gets 1.
    answerControl(res, kCodeOk, "ok", {{"marked", ctx.world.setting("mark:" + name) ? 1 : 0}});
}

// Builds a signed bundle of the app's version from the given script: {"number", "script"}.
void controlHotPatch(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    if (!body.contains("number") || !body["number"].is_number_integer()) return answerControl(res, kCodeBadValue, "give \"number\"");
    const std::string script = body.value("script", std::string("// hot patch\n"));
    // The key is read on each call, and before the scripts folder is touched, so a missing key
    // leaves the earlier script in place.
    std::ifstream keyFile(ctx.hotPatchKeyFile);
    if (!keyFile) return answerControl(res, kCodeBadValue, "the hot-patch key is missing");
    std::ostringstream pem;
    pem << keyFile.rdbuf();
    const std::filesystem::path scripts = std::filesystem::path(ctx.dataFolder) / "hotpatch-scripts";
    std::error_code ec;
    // The folder is emptied first because the bundle is built from the folder, and a file left
    // from an earlier call would otherwise be part of it. The error_code forms report through ec
    // instead of throwing.
    std::filesystem::remove_all(scripts, ec);
    std::filesystem::create_directories(scripts, ec);
    // The unnamed stream closes at the end of this statement, so the script is fully written
    // before the bundle is built. Binary mode keeps the line ends as they were sent.
    std::ofstream(scripts / "main.js", std::ios::binary) << script;
    BundleFiles files;
    if (auto error = buildHotPatchBundle(scripts.string(), body["number"].get<int>(), ctx.secrets.appVersion, ctx.hotPatchFolder,
                                         ctx.secrets.hotPatchPassword, pem.str(), &files)) {
        return answerControl(res, kCodeBadValue, *error);
    }
    answerControl(res, kCodeOk, "ok", {{"version", ctx.secrets.appVersion}});
}

// A driver grabs a ride through the ride state machine: {"phone" (the driver), "ride"}.
void controlGrab(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    auto driver = controlUserNamed(ctx, body);
    if (!driver) return answerControl(res, kCodeNoAccount, "no user with that phone or cid");
    if (!body.contains("ride") || !body["ride"].is_number_integer()) return answerControl(res, kCodeBadValue, "ride is a ride id");
    // Loaded first so that an unknown id gets its own answer, and because the ride's type is
    // needed for the grab.
    auto ride = loadRide(ctx.world, body["ride"].get<std::int64_t>());
    if (!ride) return answerControl(res, kCodeBadValue, "no such ride");
    const RideMoveResult result = grabRide(ctx, ride->id, *driver, ride->type() == 7);
    // A refusal by the ride's rules is passed on with its own code and message, so a script sees
    // why the grab failed.
    if (result.reply.code != kCodeOk) return answerControl(res, result.reply.code, result.reply.message);
    // "ride" is null when the result carries no ride.
    answerControl(res, kCodeOk, "ok", {{"ride", result.ride ? rideListItem(ctx, *result.ride) : Json()}, {"changed", result.changed}});
}

// The place of a name on the app's map (landmarks first), read-only: the map file is the
// app's resource and is never written. Latitude and longitude in degrees.
std::optional<std::pair<double, double>> controlMapPlace(const std::string& path, const std::string& name) {
    // A map that cannot be opened, a failed query and an unknown name all give nullopt, so callers
    // report them alike.
    sqlite3* map = nullptr;
    std::optional<std::pair<double, double>> found;
    // SQLite may hand back a connection even when the open fails, which is why the close stands
    // outside this block.
    if (sqlite3_open_v2(path.c_str(), &map, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // Several places can share a name: landmarks win, then the lowest id, so the same name
        // gives the same place each time.
        const char* sql = "SELECT lat, lon FROM places WHERE name = ? ORDER BY landmark DESC, id LIMIT 1";
        if (sqlite3_prepare_v2(map, sql, -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            // The map keeps coordinates as whole millionths of a degree: a stored 39908700 becomes
            // 39.9087.
            if (sqlite3_step(statement) == SQLITE_ROW)
                found = std::make_pair(static_cast<double>(sqlite3_column_int64(statement, 0)) / 1e6,
                                       static_cast<double>(sqlite3_column_int64(statement, 1)) / 1e6);
        }
        // The statement must be finalized before the connection is closed for the file to be
        // released at once. After a failed prepare it is null, which SQLite accepts here.
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(map);
    return found;
}

// A user's last known position becomes a landmark of the map: {"phone", "landmark"}.
void controlPosition(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    auto user = controlUserNamed(ctx, body);
    if (!user) return answerControl(res, kCodeNoAccount, "no user with that phone or cid");
    if (!body.contains("landmark") || !body["landmark"].is_string()) return answerControl(res, kCodeBadValue, "landmark is a place name");
    auto place = controlMapPlace(ctx.resourcesFolder + "/map/world.sqlite", body["landmark"].get<std::string>());
    if (!place) return answerControl(res, kCodeBadValue, "no place of that name on the map");
    char lat[32], lon[32];
    // Six decimals match the map's millionths of a degree, so no digit of the place is lost. The
    // user's position is kept as text, hence the formatting.
    std::snprintf(lat, sizeof lat, "%.6f", place->first);
    std::snprintf(lon, sizeof lon, "%.6f", place->second);
    user->latestLat = lat;
    user->latestLon = lon;
    if (!ctx.world.saveUser(*user)) return answerControl(res, 500, "the user could not be stored");
    answerControl(res, kCodeOk, "ok", {{"latitude", user->latestLat}, {"longitude", user->latestLon}});
}

// A place record of a landmark of the map, or nullopt.
std::optional<Json> controlLandmark(ServerContext& ctx, const Json& body, const char* key) {
    if (!body.contains(key) || !body[key].is_string()) return std::nullopt;
    const std::string name = body[key].get<std::string>();
    auto place = controlMapPlace(ctx.resourcesFolder + "/map/world.sqlite", name);
    if (!place) return std::nullopt;
    char lat[32], lon[32];
    std::snprintf(lat, sizeof lat, "%.6f", place->first);
    std::snprintf(lon, sizeof lon, "%.6f", place->second);
    // The map gives only a name and a position, so the name serves as both the short and the long
    // address, and the coordinates are texts.
    return Json{{"latitude", lat}, {"longitude", lon}, {"short_address", name}, {"long_address", name}, {"business", ""}};
}

// Seconds from the server's now of a body key (a whole number; `fallback` when absent).
std::optional<double> controlSecondsAhead(const Json& body, const char* key, double fallback) {
    if (!body.contains(key)) return fallback;
    if (!body[key].is_number_integer()) return std::nullopt;
    return static_cast<double>(body[key].get<std::int64_t>());
}

// The booking operation for a passenger, pushes included: {"phone", "type" (1, 2, 3, 7, 21),
// "from", "to" (landmarks), "in" (seconds to departure, 3600), "multi_ride", "price" (30),
// "comment"}. Answers the ride's id.
void controlBook(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    // Everything is checked before the draft is filled, so a refused call leaves no ride behind.
    // The ride is then stored and announced, in that order, because the announcement takes the
    // stored ride's id.
    auto user = controlUserNamed(ctx, body);
    if (!user) return answerControl(res, kCodeNoAccount, "no user with that phone or cid");
    const std::int64_t type = body.value("type", std::int64_t{3});
    if (type != 1 && type != 2 && type != 3 && type != 7 && type != 21) return answerControl(res, kCodeBadValue, "type is 1, 2, 3, 7 or 21");
    auto from = controlLandmark(ctx, body, "from");
    auto to = controlLandmark(ctx, body, "to");
    if (!from || !to) return answerControl(res, kCodeBadValue, "from and to are place names of the map");
    auto ahead = controlSecondsAhead(body, "in", 3600);
    if (!ahead) return answerControl(res, kCodeBadValue, "in is whole seconds");
    const bool multi = body.value("multi_ride", false);
    // Sharing is refused for other types here, before the draft gets its shared prices.
    if (multi && !isSameCityType(type)) return answerControl(res, kCodeBadValue, "only same-city rides share 1+1");
    RideDraft draft;
    draft.passengerId = user->id;
    draft.rideType = type;
    draft.rideCategory = 1;
    draft.fromPoi = *from;
    draft.toPoi = *to;
    // Departure is counted from the server's clock, not real time, so it agrees with a clock the
    // control has moved.
    draft.planStartTime = Clock::compactTime(ctx.clock.now() + *ahead);
    draft.price = body.value("price", 30.0);
    draft.suggestPrice = draft.price;
    draft.multiRide = multi;
    // A shared ride costs 80% of the price and the rest is shown as saved: with the default price
    // of 30 that is 24 and 6.
    if (multi) draft.mridePriceInfo = {{"mride_price", draft.price * 0.8}, {"mride_save_price", draft.price * 0.2}};
    draft.comment = body.value("comment", std::string());
    draft.tourism = type == 21;
    const Json ride = booking::bookRide(ctx.world, draft);
    // A reply without a whole "id" is how a failed booking shows.
    if (!ride.contains("id") || !ride["id"].is_number_integer()) return answerControl(res, 500, "the ride could not be stored");
    announceBookedRide(ctx, ride["id"].get<std::int64_t>());
    answerControl(res, kCodeOk, "ok", {{"ride", ride["id"]}});
}

// The route publication of a driver: {"phone", "route_type" (3, 7, 21), "from", "to"
// (landmarks), "in" (seconds to departure, 3600), "return_in" (a round trip's return),
// "comment"}. Answers the route's id.
void controlPublish(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    auto user = controlUserNamed(ctx, body);
    if (!user) return answerControl(res, kCodeNoAccount, "no user with that phone or cid");
    // Only an "allVerified" of 3 may publish. A user without the field counts as 0 and is refused;
    // controlDriver can set it.
    if (user->driver.value("allVerified", 0) != 3) return answerControl(res, kCodeBadValue, "the user is no certified driver");
    const int type = body.value("route_type", 3);
    if (type != kRouteTypeSameCity && type != kRouteTypeIntercity && type != kRouteTypeTourism)
        return answerControl(res, kCodeBadValue, "route_type is 3, 7 or 21");
    auto from = controlLandmark(ctx, body, "from");
    auto to = controlLandmark(ctx, body, "to");
    if (!from || !to) return answerControl(res, kCodeBadValue, "from and to are place names of the map");
    auto ahead = controlSecondsAhead(body, "in", 3600);
    if (!ahead) return answerControl(res, kCodeBadValue, "in is whole seconds");
    // Kept as a number because the route takes it both as a column value and, below, as text in
    // its record; one source keeps the two equal.
    const double start = ctx.clock.now() + *ahead;
    Json record = {{"route_type", type},
                   {"create_time", Clock::compactTime(ctx.clock.now())},
                   {"plan_start_time", Clock::compactTime(start)},
                   {"start_point", *from},
                   {"end_point", *to},
                   {"params", Json::object()}};
    if (body.contains("return_in")) {
        // The fallback is never used, as the key is known to be there; nullopt still reports a
        // value that is no whole number.
        auto back = controlSecondsAhead(body, "return_in", 0);
        if (!back) return answerControl(res, kCodeBadValue, "return_in is whole seconds");
        // The return is counted from now, not from the departure: with "in" 3600 and "return_in"
        // 7200 the driver starts back one hour after setting out.
        record["plan_return_time"] = Clock::compactTime(ctx.clock.now() + *back);
    }
    if (body.contains("comment") && body["comment"].is_string()) record["initiator_comment"] = body["comment"];
    const std::int64_t id = ctx.world.addRoute(user->id, type, start, record);
    // An id of 0 means that nothing was stored.
    if (id == 0) return answerControl(res, 500, "the route could not be stored");
    answerControl(res, kCodeOk, "ok", {{"route", id}});
}

// Changes a driver's state: {"phone", "allVerified", "account_status", "complaint" (an object,
// or null to remove it), "rep_driver_lic_enable", "driver_booking_ride_enabled"}.
void controlDriver(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    // The changes are made to the user held here and reach the world only through saveUser at the
    // end, so a bad value in a later field discards the earlier ones too. Keys that are absent
    // keep their stored values.
    auto user = controlUserNamed(ctx, body);
    if (!user) return answerControl(res, kCodeNoAccount, "no user with that phone or cid");
    for (const char* key : {"allVerified", "account_status", "rep_driver_lic_enable"}) {
        if (!body.contains(key)) continue;
        if (!body[key].is_number_integer()) return answerControl(res, kCodeBadValue, std::string(key) + " is a whole number");
        user->driver[key] = body[key];
    }
    if (body.contains("complaint")) {
        // null and an absent key differ: null removes the complaint, while leaving the key out
        // keeps it.
        if (body["complaint"].is_null()) user->driver.erase("complaint");
        else if (body["complaint"].is_object()) user->driver["complaint"] = body["complaint"];
        else return answerControl(res, kCodeBadValue, "complaint is an object or null");
    }
    if (body.contains("driver_booking_ride_enabled")) {
        if (!body["driver_booking_ride_enabled"].is_string()) return answerControl(res, kCodeBadValue, "driver_booking_ride_enabled is Y or N");
        // This switch belongs to the user's profile, not to the driver record, so the "driver"
        // object in the reply does not show it.
        user->profile["driver_booking_ride_enabled"] = body["driver_booking_ride_enabled"];
    }
    if (!ctx.world.saveUser(*user)) return answerControl(res, 500, "the user could not be stored");
    answerControl(res, kCodeOk, "ok", {{"driver", user->driver}});
}

// The version "/Common/getVersion" announces: "version" and "minversion" (texts, required),
// "description" (optional); other fields keep theirs.
void controlVersion(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    // Both versions are checked before anything is read or written, so a call cannot change one of
    // them and fail on the other.
    for (const char* key : {"version", "minversion"}) {
        if (!body.contains(key) || !body[key].is_string() || body[key].get<std::string>().empty())
            return answerControl(res, kCodeBadValue, std::string(key) + " must be a version text");
    }
    if (body.contains("description") && !body["description"].is_string())
        return answerControl(res, kCodeBadValue, "description must be a text");
    // Starts from the stored record so that fields not named in the call survive.
    // "/Common/getVersion" lays this record over its defaults on each request, so the change shows
    // at its next call.
    Json record = ctx.world.setting("version_info").value_or(Json::object());
    // A scenario or an earlier call may have left a setting of another kind, to which keys could
    // not be added.
    if (!record.is_object()) record = Json::object();
    for (const char* key : {"version", "minversion", "description"}) {
        if (body.contains(key)) record[key] = body[key];
    }
    if (!ctx.world.setSetting("version_info", record)) return answerControl(res, 500, "the version could not be stored");
    answerControl(res, kCodeOk, "ok", {{"version_info", record}});
}

// A user's avatar becomes one of the test pictures (TestPictures.h): {"phone" or "cid",
// "picture"}. Answers its address.
void controlAvatar(ServerContext& ctx, const Json& body, const httplib::Request&, httplib::Response& res) {
    auto user = controlUserNamed(ctx, body);
    if (!user) return answerControl(res, kCodeNoAccount, "no user with that phone or cid");
    const std::string kind = body.contains("picture") && body["picture"].is_string() ? body["picture"].get<std::string>() : "";
    if (!isTestPictureKind(kind)) return answerControl(res, kCodeBadValue, "picture is ordinary, fat, endless, stalling or trickling");
    // Both sizes get the same address, so the test picture shows wherever the app draws the
    // avatar.
    user->logoUrl = user->bigLogoUrl = testPictureUrl(ctx, kind, user->cid);
    if (!ctx.world.saveUser(*user)) return answerControl(res, 500, "the user could not be stored");
    answerControl(res, kCodeOk, "ok", {{"logourl", user->logoUrl}});
}

// A user's routes, oldest first, each with its id and the fields it was published with.
void controlRoutes(ServerContext& ctx, const Json&, const httplib::Request& req, httplib::Response& res) {
    // The phone comes from the query string, so controlUserNamed, which looks in the body, does
    // not serve here.
    auto user = ctx.world.userByPhone(req.get_param_value("phone"));
    if (!user) return answerControl(res, kCodeNoAccount, "no user with that phone");
    Json list = Json::array();
    // Only the ids are queried; each route is then loaded through the world, so its fields are
    // built in the same way as elsewhere. A failed query gives an empty list.
    auto rows = ctx.world.database().query("SELECT id FROM routes WHERE user_id = ? ORDER BY id", {user->id});
    for (const DbRow& row : rows.value_or(std::vector<DbRow>{})) {
        auto route = ctx.world.route(row.integer("id"));
        // An id whose route cannot be loaded is left out instead of failing the whole list.
        if (route) list.push_back({{"id", route->id}, {"fields", routeFields(*route)}});
    }
    answerControl(res, kCodeOk, "ok", {{"routes", list}});
}

}  // namespace

// Must be called after the other modules have registered their "/__sim" paths, such as
// serveNoticeControl: the server tries handlers in the order of registration, and the patterns at
// the end match every path under the prefix. The context is held by reference and must outlive the
// server.
void serveControl(ServerContext& ctx, httplib::Server& server, bool enabled) {
    struct Entry {
        const char* method;
        const char* path;
        ControlHandler handler;
    };
    // A path may stand twice with different methods: a POST to "/__sim/mark" sets a mark and a GET
    // asks for it. A new call needs only its handler and a line here to get the same gate as the
    // others.
    static const Entry kControlEntries[] = {
        {"GET", "/__sim/status", controlStatus},     {"GET", "/__sim/outbox", controlOutbox},   {"POST", "/__sim/push", controlPush},
        {"POST", "/__sim/clock", controlClock},      {"POST", "/__sim/reset", controlReset},    {"POST", "/__sim/scenario", controlScenario},
        {"POST", "/__sim/revoke", controlRevoke},    {"POST", "/__sim/session", controlSession}, {"POST", "/__sim/sms", controlSms},
        {"POST", "/__sim/carrier", controlCarrier},
        {"POST", "/__sim/user", controlUser},        {"GET", "/__sim/requests", controlRequests},
        {"POST", "/__sim/hotpatch", controlHotPatch},
        {"POST", "/__sim/driver", controlDriver},    {"GET", "/__sim/routes", controlRoutes},
        {"POST", "/__sim/grab", controlGrab},        {"POST", "/__sim/position", controlPosition},
        {"POST", "/__sim/book", controlBook},        {"POST", "/__sim/publish", controlPublish},
        {"POST", "/__sim/certification", controlCertification},
        {"GET", "/__sim/certification", controlCertificationDocuments},
        {"POST", "/__sim/version", controlVersion},  {"POST", "/__sim/avatar", controlAvatar},
        {"POST", "/__sim/mark", controlSetMark},     {"GET", "/__sim/mark", controlMark},
    };
    for (const Entry& e : kControlEntries) {
        // The handler pointer is copied into the lambda, so each registered path keeps its own
        // after the loop has moved on.
        auto handler = [&ctx, enabled, run = e.handler](const httplib::Request& req, httplib::Response& res) {
            // Tested before the body is looked at, so a disabled interface gives the same answer
            // to good and bad calls.
            if (!enabled) return answerControl(res, kCodeControlOff, "the control interface is off (start the server with --control)");
            Json body = Json::object();
            if (!req.body.empty()) {
                // Parsing with exceptions off gives a discarded value for malformed text. That is
                // no object, so the next check refuses it together with arrays and plain values.
                // An empty body stays {}, which lets calls without parameters through.
                body = Json::parse(req.body, nullptr, false);
                if (!body.is_object()) return answerControl(res, kCodeBadValue, "the body must be a JSON object");
            }
            run(ctx, body, req, res);
        };
        if (std::string(e.method) == "GET") server.Get(e.path, handler);
        else server.Post(e.path, handler);
    }
    // Anything else under the prefix is no control call.
    auto unknown = [enabled](const httplib::Request&, httplib::Response& res) {
        // The off answer comes first here too, so an unknown path gets 403 and not 404 while the
        // interface is off.
        if (!enabled) return answerControl(res, kCodeControlOff, "the control interface is off (start the server with --control)");
        res.status = 404;
        answerControl(res, kCodeUnknownInterface, "no such control call");
    };
    // Registered last on purpose: placed before the table, these patterns would catch every known
    // GET and POST call as well.
    server.Get(R"(/__sim/.*)", unknown);
    server.Post(R"(/__sim/.*)", unknown);
}

}  // namespace simserver
