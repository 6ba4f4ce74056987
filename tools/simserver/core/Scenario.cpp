/*
 * Fills the world from a scenario, a JSON object of users, rides, routes, ads and settings, for a
 * server that starts with known data. loadScenario first checks the outer shapes, then runs the
 * loaders one after another inside one database savepoint, so that a single bad entry undoes the
 * whole load. Each loader returns nothing on success, or a text that names the entry at fault. The
 * order matters: users come first because later parts find them by phone, and rides are completed
 * only after the booking and payment parts are in.
 */
#include "tools/simserver/core/Scenario.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>
#include <nlohmann/json.hpp>

#include "tools/simserver/booking/BookingPrices.h"
#include "tools/simserver/booking/BookingWorld.h"
#include "tools/simserver/chat/ChatModule.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerCrypto.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/payment/PaymentWorld.h"
#include "tools/simserver/ratings/RatingsModule.h"
#include "tools/simserver/service/ServiceModule.h"
#include "tools/simserver/social/PostStore.h"
#include "tools/simserver/user/Stylishes.h"
#include "tools/simserver/user/UserTags.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// Declared ahead because loadRides uses it before its definition.
std::optional<std::string> resolveTimes(World& world, Json& record, const std::string& where);

// A voice note as the client plays it: its address and its length. A seeded note lacking
// either shows an empty pill that plays nothing.
constexpr const char* kVoiceNoteKeys[] = {"url", "duration_seconds"};

std::optional<std::string> badVoiceNote(const Json& holder, const std::string& where) {
    // The note is optional; the rules below apply only once the key is there.
    if (!holder.contains("voice_msg")) return std::nullopt;
    const Json& note = holder["voice_msg"];
    if (!note.is_object()) return where + ": \"voice_msg\" is not an object of \"url\" and \"duration_seconds\"";
    std::string missing;
    for (const char* key : kVoiceNoteKeys) {
        if (note.contains(key)) continue;
        // Missing keys are gathered into one message: an empty object reports "url" and
        // "duration_seconds" together.
        missing += (missing.empty() ? "\"" : " and \"") + std::string(key) + "\"";
    }
    if (!missing.empty()) return where + ": its \"voice_msg\" needs " + missing;
    if (!note["url"].is_string() || note["url"].get<std::string>().empty()) return where + ": its \"voice_msg\" needs a \"url\" text";
    // The type is tested before the value is read, since get<double> throws on a text.
    if (!note["duration_seconds"].is_number() || note["duration_seconds"].get<double>() <= 0)
        return where + ": its \"voice_msg\" needs \"duration_seconds\" above 0";
    return std::nullopt;
}

// A certified driver's three documents are certified, and a certified document has its photo:
// the 车主认证 page shows the driver's own photos under "已认证", never the examples.
std::optional<std::string> incompleteDocuments(const Json& driver, const std::string& where) {
    // Reads a state given as a number or as a text, so 3 and "3" mean the same. An absent key
    // counts as 0, and so does a text that is no whole number.
    auto state = [&](const char* key) -> long long {
        const Json value = driver.value(key, Json("0"));
        if (value.is_number_integer()) return value.get<long long>();
        return value.is_string() ? parseInteger(value.get<std::string>()).value_or(0) : 0;
    };
    const bool certifiedDriver = state("allVerified") == 3;
    for (const DocumentPhotoKey& photo : kDocumentPhotos) {
        if (certifiedDriver && state(photo.state) != 3) {
            return where + ": a certified driver (\"allVerified\" 3) needs \"" + photo.state + "\" \"3\"";
        }
        const auto url = driver.find(photo.url);
        // Also applies when the driver as a whole is not certified: a single document in state 3
        // needs its photo all the same.
        if (state(photo.state) == 3 && (url == driver.end() || !url->is_string() || url->get<std::string>().empty())) {
            return where + ": a certified \"" + photo.state + "\" needs its photo \"" + photo.url + "\"";
        }
    }
    return std::nullopt;
}

// Creates a user for each new phone and updates the one already stored otherwise, so loading a
// scenario twice, or naming a phone twice in the list, adds no second user. Changes gather in a
// local copy that is saved at the end of each round.
std::optional<std::string> loadUsers(World& world, const Json& users) {
    for (std::size_t i = 0; i < users.size(); ++i) {
        const Json& u = users[i];
        const std::string where = "users[" + std::to_string(i) + "]";
        if (!u.is_object()) return where + " is not an object";
        const std::string phone = u.value("phone", "");
        if (!isMobileNumber(phone)) return where + ": \"phone\" is not a mobile number";
        const std::string password = u.value("password", "");
        // An empty or absent password passes and leaves the stored hash alone; only a given one is
        // checked and hashed.
        if (!password.empty() && !isAcceptablePassword(password)) return where + ": \"password\" needs 6-16 letters or digits";
        const int role = u.value("role", 1);
        if (role != 1 && role != 2) return where + ": \"role\" is 1 or 2";
        auto user = world.userByPhone(phone);
        if (!user) user = world.createUser(phone, {}, {}, {}, role);
        if (!user) return where + ": cannot be stored";
        if (!password.empty()) user->passwordHash = scenarioPasswordHash(password, world.passwordRounds());
        if (u.contains("name")) user->name = u.value("name", "");
        // The user holds the gender as a text, so a number such as 1 is turned into "1".
        if (u.contains("gender")) user->gender = u["gender"].is_string() ? u["gender"].get<std::string>() : std::to_string(u.value("gender", 0));
        user->role = role;
        user->currentRole = u.value("currentrole", role);
        user->logoUrl = u.value("logourl", user->logoUrl);
        // Without its own address the large picture takes the logo just set on the line before, so
        // the order of the two lines counts.
        user->bigLogoUrl = u.value("biglogourl", user->logoUrl);
        user->inviteCode = u.value("invite_code", user->inviteCode);
        for (const char* part : {"driver", "profile", "personality", "stats", "wallet"}) {
            if (!u.contains(part)) continue;
            // The types of the parts are checked before the first merge, because update throws on
            // a value that is not an object.
            if (!u[part].is_object()) return where + ": \"" + part + "\" is not an object";
        }
        if (u.contains("driver")) {
            // update overwrites the keys given and keeps the rest, so a scenario needs to list
            // only what differs. This holds for the top level: a nested object is replaced whole.
            user->driver.update(u["driver"]);
            // Checked after the merge, so documents the user already had count as well as those in
            // this entry.
            if (auto e = incompleteDocuments(user->driver, where)) return e;
        }
        if (u.contains("profile")) user->profile.update(u["profile"]);
        if (u.contains("personality")) {
            if (auto e = badVoiceNote(u["personality"], where + ".personality")) return e;
            user->personality.update(u["personality"]);
        }
        if (u.contains("stats")) {
            // Rides and reviews are counted from the world: a scenario gives the rides and reviews.
            for (const char* computed : kComputedStats) {
                // A given count is refused with a message instead of dropped, so the scenario's
                // writer learns that it would have no effect.
                if (u["stats"].contains(computed)) {
                    return where + ": \"stats\" cannot give \"" + computed + "\": it is counted from the world's rides and reviews";
                }
            }
            user->stats.update(u["stats"]);
        }
        if (u.contains("wallet")) user->wallet.update(u["wallet"]);
        // The user's last known position, as the client information would report it.
        for (auto [key, field] : {std::pair{"latitude", &User::latestLat}, std::pair{"longitude", &User::latestLon}}) {
            if (!u.contains(key)) continue;
            if (!u[key].is_string()) return where + ": \"" + key + "\" is not a text";
            (*user).*field = u[key].get<std::string>();
        }
        if (!world.saveUser(*user)) return where + ": cannot be stored";
    }
    return std::nullopt;
}

// Loads pairs of phones for both lists: the flag picks between friendship and blacklist, and what
// names the list in error texts. The pair's order is passed on as given, first phone first.
std::optional<std::string> loadPairs(World& world, const Json& pairs, const char* what, bool friends) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Json& p = pairs[i];
        const std::string where = std::string(what) + "[" + std::to_string(i) + "]";
        if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string()) return where + " is not [phone, phone]";
        auto a = world.userByPhone(p[0].get<std::string>());
        auto b = world.userByPhone(p[1].get<std::string>());
        // Both phones must belong to users that exist by now, from this scenario's own list or
        // from before.
        if (!a || !b) return where + " names a phone without a user";
        if (friends ? !world.addFriends(a->id, b->id) : !world.addToBlacklist(a->id, b->id)) return where + ": cannot be stored";
    }
    return std::nullopt;
}

// Drivers watching passengers: [driver phone, passenger phone] pairs, watched since the load.
std::optional<std::string> loadFollows(World& world, const Json& pairs) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Json& p = pairs[i];
        const std::string where = "follows[" + std::to_string(i) + "]";
        if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string()) return where + " is not [phone, phone]";
        auto driver = world.userByPhone(p[0].get<std::string>());
        auto passenger = world.userByPhone(p[1].get<std::string>());
        if (!driver || !passenger) return where + " names a phone without a user";
        // A pair that is already stored is skipped without an error. The creation value is the
        // pair's place in the list, 0 for the first and 1 for the second, which keeps the list's
        // order.
        if (!world.database().run("INSERT OR IGNORE INTO follows (user_id, followed_id, created) VALUES (?, ?, ?)",
                                  {driver->id, passenger->id, static_cast<double>(i)})) {
            return where + ": cannot be stored";
        }
    }
    return std::nullopt;
}

// The times a status runs its clocks from. A seeded ride without them would stand still in its
// status: a waiting order that never expires, a pay window that neither counts down nor closes,
// a boarding that never opens, reviews that never close.
struct TimedStatus {
    const char* status;
    std::vector<const char*> keys;
    const char* clock;
};
const TimedStatus kTimedStatuses[] = {
    {"new", {"create_time", "plan_start_time"}, "its waiting window"},
    {"replied", {"reply_time"}, "its pay window"},
    {"paid", {"plan_start_time"}, "its boarding"},
    {"onride", {"onride_time"}, "its review window"},
    {"offride", {"onride_time"}, "its review window"},
};

// Looks only for the presence of the keys; whether their values are times is left to resolveTimes.
// A status without a row in the table, such as "cancelled", needs none.
std::optional<std::string> missingTime(const Json& ride, const std::string& status, const std::string& where) {
    for (const TimedStatus& timed : kTimedStatuses) {
        if (status != timed.status) continue;
        for (const char* key : timed.keys) {
            if (!ride.contains(key)) return where + ": a \"" + status + "\" ride needs \"" + key + "\" (" + timed.clock + ")";
        }
    }
    return std::nullopt;
}

std::optional<std::string> loadRides(World& world, const Json& rides) {
    for (std::size_t i = 0; i < rides.size(); ++i) {
        const Json& r = rides[i];
        const std::string where = "rides[" + std::to_string(i) + "]";
        // The id is required because completeRides uses it later to find the stored ride again.
        if (!r.is_object() || !r.contains("id") || !r["id"].is_number_integer()) return where + " needs an integer \"id\"";
        auto passenger = world.userByPhone(r.value("passenger", ""));
        if (!passenger) return where + ": \"passenger\" names no user";
        // Stays 0 for a ride no driver has taken yet; a "driver" that is given must name a user.
        std::int64_t driverId = 0;
        if (r.contains("driver")) {
            auto driver = world.userByPhone(r.value("driver", ""));
            if (!driver) return where + ": \"driver\" names no user";
            driverId = driver->id;
        }
        const std::string status = r.value("status", "new");
        if (std::find(std::begin(kRideStatuses), std::end(kRideStatuses), status) == std::end(kRideStatuses)) {
            return where + ": \"status\" is new, replied, paid, onride, offride or cancelled";
        }
        if (status == "paid" || rideBoarded(status)) {
            // A ride this far along has been paid to someone, and completeRides will store a
            // payment for it, so driver and price are asked for before anything is written.
            if (!driverId) return where + ": a paid or boarded ride needs its \"driver\"";
            if (payment::rideCents(r.value("price", Json())) <= 0) return where + ": a paid or boarded ride needs its \"price\"";
        }
        if (auto e = missingTime(r, status, where)) return e;
        if (auto e = badVoiceNote(r, where)) return e;
        // The times are rewritten in a copy; the scenario itself stays as read, and completeRides
        // walks the same list again.
        Json record = r;
        if (auto e = resolveTimes(world, record, where)) return e;
        if (!world.putRide(r["id"].get<std::int64_t>(), passenger->id, driverId, record)) return where + ": cannot be stored";
    }
    return std::nullopt;
}

// What a seeded ride has that the world's own rides get on their road: the distance its
// booking would have priced and, once paid or boarded, the payment of its price (its bills).
// Runs once the scenario's prices are in.
std::optional<std::string> completeRides(World& world, const Json& rides) {
    for (std::size_t i = 0; i < rides.size(); ++i) {
        const std::string where = "rides[" + std::to_string(i) + "]";
        // Read without a check: loadRides went through the same list and refused any entry lacking
        // a whole "id".
        const std::int64_t id = rides[i]["id"].get<std::int64_t>();
        std::int64_t passengerId = 0, driverId = 0;
        auto record = world.ride(id, &passengerId, &driverId);
        // The stored record is used, not the scenario's entry, because its times are resolved and
        // the parts loaded in between may have changed it.
        if (!record) return where + ": cannot be read back";
        auto places = world.database().first("SELECT from_lat, from_lon, to_lat, to_lon FROM ride_places WHERE ride_id = ?", {id});
        // A distance the scenario gives is kept. One is computed only when both ends have full
        // coordinates; otherwise the ride stays without it.
        if (!record->contains("distance") && places && !places->isNull("from_lat") && !places->isNull("from_lon") &&
            !places->isNull("to_lat") && !places->isNull("to_lon")) {
            PriceQuery q;
            q.startLat = places->real("from_lat");
            q.startLon = places->real("from_lon");
            q.endLat = places->real("to_lat");
            q.endLon = places->real("to_lon");
            (*record)["distance"] = static_cast<std::int64_t>(std::llround(pricedDistanceMetres(world, q)));
            // putRide takes the whole ride, so the passenger and driver read with the record are
            // handed back unchanged.
            if (!world.putRide(id, passengerId, driverId, *record)) return where + ": cannot be stored";
        }
        const std::string status = record->value("status", "new");
        // Uses the same condition as loadRides, which made sure that such a ride has a driver and
        // a price.
        if ((status == "paid" || rideBoarded(status)) && !payment::paidBeforeTheWorld(world, id, passengerId, *record)) {
            return where + ": its payment cannot be stored";
        }
    }
    return std::nullopt;
}

// A time of the scenario: "yyyyMMddHHmmss", or relative to the server's clock ("+30m").
std::optional<double> scenarioTime(World& world, const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    if (auto relative = Clock::parseRelativeTime(text, world.clock().now())) return relative;
    return Clock::parseCompactTime(text);
}

// Relative times of a record's time keys become the "yyyyMMddHHmmss" texts the client reads.
std::optional<std::string> resolveTimes(World& world, Json& record, const std::string& where) {
    for (const char* key : {"plan_start_time", "plan_return_time", "create_time", "reply_time", "pay_time", "onride_time", "cancel_time"}) {
        if (!record.contains(key)) continue;
        auto at = scenarioTime(world, record[key]);
        if (!at) return where + ": \"" + key + "\" is no time";
        // Whatever form a time came in, the record holds the compact text afterwards; code that
        // runs after this call can rely on one format.
        record[key] = Clock::compactTime(*at);
    }
    return std::nullopt;
}

std::optional<std::string> loadRoutes(World& world, const Json& routes) {
    for (std::size_t i = 0; i < routes.size(); ++i) {
        Json r = routes[i];
        const std::string where = "routes[" + std::to_string(i) + "]";
        if (!r.is_object()) return where + " is not an object";
        auto driver = world.userByPhone(r.value("driver", ""));
        if (!driver) return where + ": \"driver\" names no user";
        if (!r.contains("plan_start_time")) return where + " needs \"plan_start_time\"";
        if (auto e = badVoiceNote(r, where)) return e;
        if (auto e = resolveTimes(world, r, where)) return e;
        // Type and cancellation are read first because the keys are taken out of the record below:
        // the driver goes into the route by id, and the cancellation by its own step.
        const int type = r.value("route_type", 3);
        const bool cancelled = r.value("cancelled", false);
        r.erase("driver");
        r.erase("cancelled");
        r["route_type"] = type;
        // Filled in after resolveTimes, so the default is written in the compact form directly.
        if (!r.contains("create_time")) r["create_time"] = Clock::compactTime(world.clock().now());
        // Read without a check because resolveTimes has just written this text with compactTime.
        // Moved above that call, the line would meet texts such as "+30m", or a number, on which
        // get throws.
        const double start = *Clock::parseCompactTime(r["plan_start_time"].get<std::string>());
        const std::int64_t id = world.addRoute(driver->id, type, start, r);
        if (id == 0) return where + ": cannot be stored";
        // addRoute takes no cancelled flag, so the route is stored first, then read back, marked
        // and updated.
        if (cancelled) {
            auto row = world.route(id);
            row->cancelled = true;
            world.updateRoute(*row);
        }
    }
    return std::nullopt;
}

std::optional<std::string> loadAds(World& world, const Json& ads) {
    for (std::size_t i = 0; i < ads.size(); ++i) {
        Json a = ads[i];
        const std::string where = "ads[" + std::to_string(i) + "]";
        if (!a.is_object()) return where + " is not an object";
        AdRow ad;
        // The kind defaults to "event"; the list of allowed kinds is closed, so a misspelt one is
        // refused and not stored where no reader would look for it.
        ad.kind = a.value("kind", "event");
        if (ad.kind != "event" && ad.kind != "boot" && ad.kind != "onekey" && ad.kind != "startup") {
            return where + ": \"kind\" is event, boot, onekey or startup";
        }
        ad.role = a.value("role", 0);
        ad.adType = a.value("ad_type", "");
        // Either end may be left out and then stays empty in the row; one that is given must be a
        // time.
        for (auto [key, target] : {std::pair{"begin", &ad.begin}, std::pair{"end", &ad.end}}) {
            if (!a.contains(key)) continue;
            *target = scenarioTime(world, a[key]);
            if (!*target) return where + ": \"" + key + "\" is no time";
        }
        // These keys are held by the row itself. They go before the display times are added, so
        // the record shows a formatted "begin_time" and not the raw "begin" of the scenario.
        for (const char* key : {"kind", "role", "begin", "end"}) a.erase(key);
        // A "startup" ad names its beginning "start_time", the other kinds "begin_time"; the end
        // has one name for all of them.
        if (ad.begin) a[ad.kind == "startup" ? "start_time" : "begin_time"] = Clock::displayTime(*ad.begin);
        if (ad.end) a["end_time"] = Clock::displayTime(*ad.end);
        // An event's record has the key even when the scenario gives none, as an empty text.
        if (ad.kind == "event" && !a.contains("ad_type")) a["ad_type"] = ad.adType;
        ad.record = std::move(a);
        if (!world.addAd(ad)) return where + ": cannot be stored";
    }
    return std::nullopt;
}

}  // namespace

// The industries a profile can name, in their order: [{"id", "name"[, "create_time"]}].
std::optional<std::string> loadIndustries(World& world, const Json& scenario) {
    // An absent list leaves the stored industries as they are, while an empty one is stored and
    // clears them.
    if (!scenario.contains("industries")) return std::nullopt;
    const Json& list = scenario["industries"];
    if (!list.is_array()) return std::string("\"industries\" is not a list");
    Json industries = Json::array();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number_integer() || !entry.contains("name") ||
            !entry["name"].is_string()) {
            return "industries[" + std::to_string(i) + "] needs a whole \"id\" and a \"name\"";
        }
        // Only these three keys are carried over; others in the entry are dropped. The list is
        // stored after the loop, so one bad entry stores nothing.
        industries.push_back({{"id", entry["id"]}, {"name", entry["name"]}, {"create_time", entry.value("create_time", "20160101000000")}});
    }
    if (!world.setSetting("industries", industries)) return std::string("industries cannot be stored");
    return std::nullopt;
}

// Loads a whole scenario or none of it, and returns the first error met. The steps are in order of
// need, so a new part belongs after those whose users, rides or settings it looks up.
std::optional<std::string> loadScenario(World& world, const Json& scenario) {
    if (!scenario.is_object()) return "a scenario is a JSON object";
    for (const char* list : {"users", "friends", "blacklist", "follows", "cities", "rides", "channel_messages", "routes", "ads"}) {
        // These shape checks come before the savepoint, so their errors can return directly. From
        // the savepoint on, an error has to go through fail.
        if (scenario.contains(list) && !scenario[list].is_array()) return std::string("\"") + list + "\" is not a list";
    }
    for (const char* object : {"common_configs", "version_info", "home_info"}) {
        if (scenario.contains(object) && !scenario[object].is_object()) return std::string("\"") + object + "\" is not an object";
    }
    Database& db = world.database();
    // Held until the function returns, so the lock spans the savepoint from its opening to its
    // release.
    auto guard = db.lock();
    if (!db.exec("SAVEPOINT scenario")) return "cannot start: " + db.lastError();
    auto fail = [&](std::string error) {
        // Rolling back to a savepoint undoes the changes but leaves it open; the release after it
        // closes it, so that a later load starts clean.
        db.exec("ROLLBACK TO scenario");
        db.exec("RELEASE scenario");
        return std::optional<std::string>(std::move(error));
    };
    const Json empty = Json::array();
    // An absent list is replaced by an empty one, so the loader simply has nothing to do.
    if (auto e = loadUsers(world, scenario.value("users", empty))) return fail(*e);
    if (auto e = loadPairs(world, scenario.value("friends", empty), "friends", true)) return fail(*e);
    if (auto e = loadPairs(world, scenario.value("blacklist", empty), "blacklist", false)) return fail(*e);
    if (auto e = loadFollows(world, scenario.value("follows", empty))) return fail(*e);
    if (scenario.contains("cities") && !world.replaceCities(scenario["cities"])) return fail("cities cannot be stored");
    for (const char* key : {"common_configs", "version_info", "home_info", "cancel_reasons", "complaint_reasons", "feedback_types",
                            "post_thumbs"}) {
        // Only keys the scenario names are written; settings it leaves out keep their stored
        // values.
        if (scenario.contains(key) && !world.setSetting(key, scenario[key])) return fail(std::string(key) + " cannot be stored");
    }
    if (auto e = loadRides(world, scenario.value("rides", empty))) return fail(*e);
    if (auto e = booking::loadScenarioParts(world, scenario)) return fail(*e);
    if (auto e = payment::loadScenarioParts(world, scenario)) return fail(*e);
    // Needs the rides and both parts before it: the distance is read from stored places and the
    // payment from the ride's price.
    if (auto e = completeRides(world, scenario.value("rides", empty))) return fail(*e);
    if (auto e = ratings::loadScenarioParts(world, scenario)) return fail(*e);
    if (auto e = loadRoutes(world, scenario.value("routes", empty))) return fail(*e);
    if (auto e = loadAds(world, scenario.value("ads", empty))) return fail(*e);
    for (const char* key : {"shake_allowance", "startup_show_time", "follow_limit"}) {
        if (!scenario.contains(key)) continue;
        // Zero is accepted; a negative number is refused with the same message as a text.
        if (!scenario[key].is_number() || scenario[key].get<double>() < 0) return fail(std::string("\"") + key + "\" is not a number");
        if (!world.setSetting(key, scenario[key])) return fail(std::string(key) + " cannot be stored");
    }
    if (auto e = loadIndustries(world, scenario)) return fail(*e);
    if (auto e = loadServiceScenario(world, scenario)) return fail(*e);
    if (auto e = loadStylishes(world, scenario)) return fail(*e);
    if (auto e = loadUserTags(world, scenario)) return fail(*e);
    if (auto e = loadChatScenarioParts(world, scenario)) return fail(*e);
    if (auto e = social::loadScenarioParts(world, scenario)) return fail(*e);
    // value returns a new object; binding it to a const reference keeps it alive to the end of the
    // function.
    const Json& messages = scenario.value("channel_messages", empty);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const Json& m = messages[i];
        if (!m.is_object() || !m.contains("message") || !m["message"].is_object()) {
            return fail("channel_messages[" + std::to_string(i) + "] needs a \"message\" object");
        }
        // Without "to" the message is stored with no receiver; a "to" that names nobody is an
        // error, so a mistyped phone does not turn into a message without one.
        std::optional<std::int64_t> to;
        if (m.contains("to")) {
            auto user = world.userByPhone(m.value("to", ""));
            if (!user) return fail("channel_messages[" + std::to_string(i) + "]: \"to\" names no user");
            to = user->id;
        }
        if (!world.addChannelMessage(to, m["message"])) return fail("channel messages cannot be stored");
    }
    // Closes the savepoint and keeps its changes; from here the load can no longer be undone as a
    // whole.
    db.exec("RELEASE scenario");
    return std::nullopt;
}

std::optional<std::string> loadScenarioFile(World& world, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": cannot be read";
    // With exceptions off, bad JSON gives a discarded value, which the next line turns into an
    // error text.
    Json scenario = Json::parse(in, nullptr, false);
    if (scenario.is_discarded()) return path + ": is not JSON";
    // The path is put in front, so an error reads like "demo.json: users[0]: "role" is 1 or 2".
    if (auto error = loadScenario(world, scenario)) return path + ": " + *error;
    return std::nullopt;
}

}  // namespace simserver
