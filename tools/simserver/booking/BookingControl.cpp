/*
 * Serves the booking side's extra HTTP entrances: the /__sim/ control paths that steer the
 * simulation, the scene pictures and a few web pages. serveBookingControl parses the body once and
 * hands a JSON object to the handler from its table; the handler checks its fields, acts on
 * ctx.world or ctx.router and replies through answerBookingControl. The ride handlers are made for
 * repeated asking, so a ride that does not match yet is a normal answer and not an error.
 * serveBookingWeb fills the served cities into its pages, which controlServed can change.
 */
#include <httplib.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "tools/simserver/booking/BookingModule.h"
#include "tools/simserver/booking/BookingWorld.h"
#include "tools/simserver/booking/ScenePicture.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/ride/RideStates.h"
#include "tools/simserver/web/WebModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// Writes code and message last, so they replace keys of the same name in body. Only
// kCodeControlOff changes the HTTP status; other refusals show only in "code", which the caller
// has to read.
void answerBookingControl(httplib::Response& res, int code, const std::string& message, Json body = Json::object()) {
    body["code"] = code;
    body["message"] = message;
    if (code == kCodeControlOff) res.status = 403;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

// A stored value as the `sim ride` step compares it: texts as they are, numbers without a
// needless fraction, null and absent as "null".
std::string storedText(const Json* value) {
    // The pointer is tested first, since valueAt gives nullptr for an absent key.
    if (!value || value->is_null()) return "null";
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number_integer() || value->is_number_unsigned()) return std::to_string(value->get<std::int64_t>());
    if (value->is_number_float()) {
        const double v = value->get<double>();
        // 30.0 becomes "30", while 12.5 goes on to the stream. Below 1e15 a whole double fits the
        // integer exactly, so the cast loses nothing.
        if (std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<std::int64_t>(v));
        std::ostringstream text;
        text << v;
        return text.str();
    }
    // What is left, booleans, arrays and objects, is compared as compact JSON, such as "true".
    return value->dump();
}

// The value at a dotted key ("pkg_info.pkg_desc"), or nullptr.
const Json* valueAt(const Json& record, const std::string& key) {
    // Walks one key part per round. For "pkg_info.pkg_desc" the first dot is at 8, so the round
    // takes "pkg_info" and the next starts at 9; with no further dot, "pkg_desc" is the value
    // returned. Arrays are not entered. The pointer leads into record and holds only while that is
    // alive and unchanged.
    const Json* at = &record;
    std::size_t from = 0;
    while (true) {
        const std::size_t dot = key.find('.', from);
        const std::string part = key.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        // The contains test must come first: on a const object, operator[] with an absent key is
        // undefined.
        if (!at->is_object() || !at->contains(part)) return nullptr;
        at = &(*at)[part];
        if (dot == std::string::npos) return at;
        from = dot + 1;
    }
}

// Decides whether a stored value meets a wanted text. "*" takes anything present and not null, and
// "null" also matches an absent key, because storedText writes both the same way. Otherwise equal
// texts match, and then equal numbers.
bool storedMatches(const Json* stored, const std::string& wanted) {
    if (wanted == "*") return stored && !stored->is_null();
    const std::string text = storedText(stored);
    if (text == wanted) return true;
    // Numbers match by value: 30 is 30.0.
    char* end1 = nullptr;
    char* end2 = nullptr;
    const double a = std::strtod(text.c_str(), &end1);
    const double b = std::strtod(wanted.c_str(), &end2);
    // Both texts must be read to their end, so "30" meets "30.0" but not "30 km". The empty tests
    // are needed because strtod reads nothing from an empty text and leaves the end pointer on its
    // terminator, which would pass as 0.
    return !text.empty() && !wanted.empty() && *end1 == '\0' && *end2 == '\0' && std::fabs(a - b) < 1e-6;
}

using BookingControlHandler = void (*)(ServerContext&, const Json&, httplib::Response&);

// A text given for a stored key: a number where the key holds a number and the text reads as
// one, else the text.
Json givenValue(const Json* stored, const std::string& text) {
    // Keeps a numeric field numeric: where 5 is stored, "7" becomes the integer 7 and "7.5" a
    // double, but "abc" stays text. For a key that is absent there is no type to follow, so "7" is
    // stored as text.
    if (stored && stored->is_number()) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // strtod also accepts "inf" and "nan", which JSON numbers cannot express; they stay text.
        if (!text.empty() && *end == '\0' && std::isfinite(v)) {
            if (std::floor(v) == v && std::fabs(v) < 1e15) return static_cast<std::int64_t>(v);
            return v;
        }
    }
    return text;
}

// {"ride", "set": {KEY: VALUE}, "match": {KEY: VALUE}}: one ride by its id, first changed
// (dotted keys reach inside, objects made on the way), then compared; "ride" null (and what
// differs) until it matches. Reading it lets a waiting window that has ended cancel it.
void controlRideById(ServerContext& ctx, const Json& body, httplib::Response& res) {
    // controlRide has already made sure that "ride" is an integer.
    const std::int64_t id = body["ride"].get<std::int64_t>();
    // Held until the function returns, so expiring, loading, changing and storing work on one
    // state of the ride.
    auto guard = ctx.world.database().lock();
    // Must come before loadRide, or the record loaded would still show the ride as waiting.
    expireRide(ctx, id);
    auto ride = loadRide(ctx.world, id);
    if (!ride) return answerBookingControl(res, kCodeBadValue, "no such ride");
    const Json set = body.value("set", Json::object());
    if (!set.is_object()) return answerBookingControl(res, kCodeBadValue, "set is an object of KEY: VALUE");
    // Without changes nothing is stored, so a request that only asks does not write the ride back.
    if (!set.empty()) {
        for (const auto& [key, wanted] : set.items()) {
            // Texts are taken as they are, since dump would put quotes around them.
            const std::string text = wanted.is_string() ? wanted.get<std::string>() : wanted.dump();
            Json* at = &ride->record;
            std::size_t from = 0;
            // Enters one object per dot and leaves from at the start of the last part. In the
            // step, from must be set before the next find uses it.
            for (std::size_t dot = key.find('.'); dot != std::string::npos; from = dot + 1, dot = key.find('.', from)) {
                Json& inner = (*at)[key.substr(from, dot - from)];
                // A fresh key is null here and becomes an object. A number or text in the way is
                // replaced too, and its old value is lost.
                if (!inner.is_object()) inner = Json::object();
                at = &inner;
            }
            const std::string last = key.substr(from);
            // Catches an empty key and one that ends in a dot. Returning here skips storeRide, so
            // the keys set before it are not stored either.
            if (last.empty()) return answerBookingControl(res, kCodeBadValue, "no key in " + key);
            (*at)[last] = givenValue(at->contains(last) ? &(*at)[last] : nullptr, text);
        }
        // One store after the loop covers all keys together.
        if (!storeRide(ctx.world, *ride)) return answerBookingControl(res, 500, "the ride could not be stored");
    }
    const Json match = body.value("match", Json::object());
    for (const auto& [key, wanted] : match.items()) {
        const std::string want = wanted.is_string() ? wanted.get<std::string>() : wanted.dump();
        const Json* stored = valueAt(ride->record, key);
        // The first key that differs ends the comparison. The code stays kCodeOk with "ride" null,
        // so a caller can tell "not yet" from a bad request and ask again.
        if (!storedMatches(stored, want)) {
            return answerBookingControl(res, kCodeOk, "ride " + std::to_string(id) + ": " + key + " is " + storedText(stored) + ", not " + want,
                                        {{"ride", nullptr}});
        }
    }
    answerBookingControl(res, kCodeOk, "ok", {{"ride", id}, {"record", ride->record}});
}

// {"phone", "match": {KEY: VALUE}}: the newest ride of the user once its fields match;
// "ride" null (and what differs) until then. With "ride" instead of "phone": that ride.
void controlRide(ServerContext& ctx, const Json& body, httplib::Response& res) {
    // "ride" wins when both are given. The phone path below ignores "set": only a ride named by
    // its id can be changed.
    if (body.contains("ride")) {
        if (!body["ride"].is_number_integer()) return answerBookingControl(res, kCodeBadValue, "ride is a ride id");
        return controlRideById(ctx, body, res);
    }
    auto user = ctx.world.userByPhone(body.value("phone", ""));
    if (!user) return answerBookingControl(res, kCodeNoAccount, "no user with that phone");
    auto rides = booking::ridesOfPassenger(ctx.world, user->id);
    // Also "not yet" rather than an error, and it keeps front() away from an empty list.
    if (rides.empty()) return answerBookingControl(res, kCodeOk, "the user has no ride yet", {{"ride", nullptr}});
    const auto& [id, record] = rides.front();
    const Json match = body.value("match", Json::object());
    for (const auto& [key, wanted] : match.items()) {
        const std::string want = wanted.is_string() ? wanted.get<std::string>() : wanted.dump();
        const Json* stored = valueAt(record, key);
        if (!storedMatches(stored, want)) {
            // "newest" names the ride that was compared, although "ride" is null.
            return answerBookingControl(res, kCodeOk, "ride " + std::to_string(id) + ": " + key + " is " + storedText(stored) + ", not " + want,
                                        {{"ride", nullptr}, {"newest", id}});
        }
    }
    answerBookingControl(res, kCodeOk, "ok", {{"ride", id}, {"record", record}});
}

// {"phone", "on"}: on, the user's bookings ask for the phone check (212) until a code verifies it.
void controlPhoneCheck(ServerContext& ctx, const Json& body, httplib::Response& res) {
    auto user = ctx.world.userByPhone(body.value("phone", ""));
    if (!user) return answerBookingControl(res, kCodeNoAccount, "no user with that phone");
    // The type is tested first because get<bool> throws on anything but a boolean, such as 1 or
    // "true".
    if (!body.contains("on") || !body["on"].is_boolean()) return answerBookingControl(res, kCodeBadValue, "give \"on\": true or false");
    booking::setPhoneNeedsCheck(ctx.world, user->id, body["on"].get<bool>());
    answerBookingControl(res, kCodeOk, "ok");
}

// {"city", "on"}: takes a city of the map out of service or puts it in.
void controlServed(ServerContext& ctx, const Json& body, httplib::Response& res) {
    const std::string city = body.value("city", "");
    // Only names on the map are accepted, so a misspelt city is reported instead of being switched
    // without effect.
    if (!bookingMapOf(ctx.resourcesFolder)->cityNamed(city)) return answerBookingControl(res, kCodeBadValue, "no city of the map is named " + city);
    if (!body.contains("on") || !body["on"].is_boolean()) return answerBookingControl(res, kCodeBadValue, "give \"on\": true or false");
    booking::setServed(ctx.world, city, body["on"].get<bool>());
    answerBookingControl(res, kCodeOk, "ok");
}

// {"ride"}: the ride is cancelled now.
void controlCancel(ServerContext& ctx, const Json& body, httplib::Response& res) {
    if (!body.contains("ride") || !body["ride"].is_number_integer()) return answerBookingControl(res, kCodeBadValue, "give \"ride\"");
    // A false result is answered as an unknown ride.
    if (!booking::cancelRide(ctx.world, body["ride"].get<std::int64_t>())) return answerBookingControl(res, kCodeBadValue, "no such ride");
    answerBookingControl(res, kCodeOk, "ok");
}

// {"path", "seconds"}: the path's next reply is held that long.
void controlDelay(ServerContext& ctx, const Json& body, httplib::Response& res) {
    const std::string path = body.value("path", "");
    if (path.empty() || !body.contains("seconds") || !body["seconds"].is_number()) {
        return answerBookingControl(res, kCodeBadValue, "give \"path\" and \"seconds\"");
    }
    const double seconds = body["seconds"].get<double>();
    // Both ends are allowed, and fractions too: 0.5 holds the reply for half a second.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 120) return answerBookingControl(res, kCodeBadValue, "seconds are 0 to 120");
    // A misspelt path is refused now; otherwise the delay would wait for a request that never
    // comes.
    if (!ctx.router.knows(path)) return answerBookingControl(res, kCodeUnknownInterface, "no such path: " + path);
    ctx.router.holdNextReply(path, seconds);
    answerBookingControl(res, kCodeOk, "ok");
}

// {"path", "code", "message", "count"}: the path's next replies, answered without the handler.
void controlAnswer(ServerContext& ctx, const Json& body, httplib::Response& res) {
    const std::string path = body.value("path", "");
    if (path.empty() || !body.contains("code") || !body["code"].is_number_integer()) {
        return answerBookingControl(res, kCodeBadValue, "give \"path\" and \"code\"");
    }
    // Without "count" only one reply is replaced; 1000 is still accepted, 0 and 1001 are not.
    const int count = body.value("count", 1);
    if (count < 1 || count > 1000) return answerBookingControl(res, kCodeBadValue, "count is 1 to 1000");
    if (!ctx.router.knows(path)) return answerBookingControl(res, kCodeUnknownInterface, "no such path: " + path);
    // "message" may be left out and is then empty.
    ctx.router.answerNextReplies(path, body["code"].get<int>(), body.value("message", ""), count);
    answerBookingControl(res, kCodeOk, "ok");
}

// {"file": path} or {"scenes": [...]}: replaces the world's scenes; {"scenes": []} empties them.
void controlScenes(ServerContext& ctx, const Json& body, httplib::Response& res) {
    Json list;
    // "file" wins over "scenes". The server itself opens the path, so a relative one starts from
    // the server's working folder.
    if (body.contains("file") && body["file"].is_string()) {
        std::ifstream in(body["file"].get<std::string>(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // With false as the last argument, broken JSON gives a discarded value instead of an
        // exception. A file that did not open shows in the stream state tested next.
        Json file = Json::parse(text.str(), nullptr, false);
        if (!in || file.is_discarded()) return answerBookingControl(res, kCodeBadValue, "the file cannot be read as JSON");
        // The file may hold either {"scenes": [...]} or the bare list. An object without "scenes"
        // gives null, which is left to replaceScenes to judge.
        list = file.is_object() ? file.value("scenes", Json()) : file;
    } else if (body.contains("scenes")) {
        list = body["scenes"];
    } else {
        return answerBookingControl(res, kCodeBadValue, "give \"file\" or \"scenes\"");
    }
    std::string error;
    // The reason that replaceScenes writes into error goes back to the caller as the message.
    if (!booking::replaceScenes(ctx.world, list, &error)) return answerBookingControl(res, kCodeBadValue, error);
    answerBookingControl(res, kCodeOk, "ok", {{"scenes", list.size()}});
}

}  // namespace

// Registers the control paths even when they are off, so that a caller gets a 403 with the reason
// instead of an unknown path. The scene pictures do not depend on enabled. The handlers hold ctx
// by reference, so it must outlive the server's use of them.
void serveBookingControl(ServerContext& ctx, httplib::Server& server, bool enabled) {
    struct Entry {
        const char* path;
        BookingControlHandler handler;
    };
    static const Entry kBookingControlEntries[] = {
        {"/__sim/ride", controlRide},     {"/__sim/phonecheck", controlPhoneCheck}, {"/__sim/served", controlServed},
        {"/__sim/cancel", controlCancel}, {"/__sim/delay", controlDelay},           {"/__sim/answer", controlAnswer},
        {"/__sim/scenes", controlScenes},
    };
    for (const Entry& e : kBookingControlEntries) {
        server.Post(e.path, [&ctx, enabled, run = e.handler](const httplib::Request& req, httplib::Response& res) {
            if (!enabled) return answerBookingControl(res, kCodeControlOff, "the control interface is off (start the server with --control)");
            Json body = Json::object();
            // No body counts as {}, so the handler itself says which field it needs.
            if (!req.body.empty()) {
                body = Json::parse(req.body, nullptr, false);
                // One test covers both failures: a discarded parse result is not an object, and
                // neither is an array or a bare value.
                if (!body.is_object()) return answerBookingControl(res, kCodeBadValue, "the body must be a JSON object");
            }
            run(ctx, body, res);
        });
    }
    // At most nine digits, so the id also fits a 32-bit integer. A longer number does not match
    // the route at all.
    server.Get(R"(/files/scene/(\d{1,9})\.png)", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto id = parseInteger(req.matches[1].str());
        // The picture is made only for a scene the world holds, so after controlScenes has
        // replaced the scenes, an id that is gone gets a 404.
        if (!id || !booking::scene(ctx.world, *id)) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        res.set_content(scenePicturePng(*id), "image/png");
    });
}

// Registers one GET route per page. The text is put together at each request, so a city switched
// by controlServed shows at the next load without a restart.
void serveBookingWeb(ServerContext& ctx, httplib::Server& server) {
    static const struct {
        const char* path;
        const char* page;
    } kBookingPages[] = {
        {"/static/h5/zhuanche/billing.html", "billing.html"},
        {"/static/h5/zhuanche/billing_rule/index_cj.html", "billing_rule_index_cj.html"},
        {"/static/h5/zhuanche/shunlu/sls.html", "shunlu_sls.html"},
        {"/static/h5/zhuanche/shunlu/sls_xy.html", "shunlu_sls_xy.html"},
        {"/static/h5/zhuanche/vidadu/html/bxrule.html", "vidadu_bxrule.html"},
        {"/static/h5/zhuanche/duopin/rule.html", "duopin_rule.html"},
        {"/static/h5/zhuanche/vidadu/html/ktqy.html", "vidadu_ktqy.html"},
    };
    for (const auto& p : kBookingPages) {
        server.Get(p.path, [&ctx, name = p.page](const httplib::Request&, httplib::Response& res) {
            const WebPage* page = findWebPage(name);
            if (!page) {
                res.status = 404;
                res.set_content("not found", "text/plain");
                return;
            }
            // A copy, because the stored page must keep its marker for the next request.
            std::string html = page->html;
            const std::string marker = "{{CITIES}}";
            // Only the first marker is replaced; a page without one is sent as it is.
            if (auto at = html.find(marker); at != std::string::npos) {
                auto map = bookingMapOf(ctx.resourcesFolder);
                std::string cities;
                for (const auto& city : map->cities()) {
                    if (!booking::isServed(ctx.world, *map, city.name)) continue;
                    // The separator goes before every city but the first, so two cities read "A、B"
                    // with none at the end.
                    cities += (cities.empty() ? "" : "、") + city.name;
                }
                // With no city in service the page says "暂无" instead of leaving a gap.
                html.replace(at, marker.size(), cities.empty() ? "暂无" : cities);
            }
            res.set_content(html, "text/html; charset=utf-8");
        });
    }
}

}  // namespace simserver
