/*
 * Keeps the booking side of the simulated world: the map of cities read from the resources folder,
 * and the scenes, phrases, quotes, accounts, served cities and rides in the database. A scenario
 * enters through loadScenarioParts, which checks its parts and writes them to the tables; the
 * request handlers and quotePrice then read them back through the functions in the booking
 * namespace. Records are stored as JSON text and parsed on the way out, where unreadable ones are
 * skipped or come back as null. Steps that read and then write rides hold the database lock
 * throughout.
 */
#include "tools/simserver/booking/BookingWorld.h"

#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "tools/simserver/core/Fields.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

constexpr double kEarthRadiusMetres = 6371000.0;
constexpr double kBookingPi = 3.14159265358979323846;
// New rides are numbered from here. Rides with lower ids are left out of the search for the next
// number.
constexpr std::int64_t kFirstRideId = 100001;

// A missing file and broken JSON both give an empty result: the false switches off the parser's
// exceptions, and the failure shows as a discarded value.
std::optional<Json> readJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    Json value = Json::parse(text.str(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// Gives null for text that is no JSON, so callers test is_object() before they use a record.
Json parsedRecord(const std::string& text) {
    Json value = Json::parse(text, nullptr, false);
    return value.is_discarded() ? Json() : value;
}

// Returns the first fault as text that names the entry, counted from 0. Only id, lat, lon and name
// are required; sceneForClient fills in the optional fields when the scene is sent.
std::optional<std::string> checkScene(const Json& scene, std::size_t index) {
    const std::string where = "scenes[" + std::to_string(index) + "]";
    if (!scene.is_object()) return where + " is not an object";
    if (!scene.contains("id") || !scene["id"].is_number_integer() || scene["id"].get<std::int64_t>() <= 0) {
        return where + " needs a positive integer \"id\"";
    }
    for (const char* key : {"lat", "lon"}) {
        if (!scene.contains(key) || !scene[key].is_number()) return where + " needs a number \"" + key + "\"";
    }
    if (!scene.contains("name") || !scene["name"].is_string() || scene["name"].get<std::string>().empty()) {
        return where + " needs a \"name\"";
    }
    return std::nullopt;
}

std::optional<std::string> loadPhrases(World& world, const Json& phrases) {
    if (!phrases.is_object()) return std::string("\"phrases\" is not an object");
    Database& db = world.database();
    for (const auto& [side, kinds] : phrases.items()) {
        if (side != "passenger" && side != "driver") return "phrases: \"" + side + "\" is neither passenger nor driver";
        if (!kinds.is_object()) return "phrases." + side + " is not an object";
        for (const auto& [type, list] : kinds.items()) {
            if (!parseInteger(type)) return "phrases." + side + ": \"" + type + "\" is no type";
            if (!list.is_array()) return "phrases." + side + "." + type + " is not a list";
            // The same key that the phrase handlers build, for example "passenger:0" or
            // "driver:1". The two sides must keep the same form.
            const std::string kind = side + ":" + type;
            // Each kind the scenario names is replaced as a whole, and an empty list clears it.
            // Kinds it does not name keep their phrases.
            if (!db.run("DELETE FROM phrases WHERE kind = ?", {kind})) return std::string("phrases cannot be stored");
            std::int64_t ord = 0;
            for (const auto& phrase : list) {
                if (!phrase.is_string()) return "phrases." + side + "." + type + " holds a non-text";
                // The order number starts at 1 and follows the list, since phrases() sorts by it.
                if (!db.run("INSERT INTO phrases (kind, ord, content) VALUES (?, ?, ?)", {kind, ++ord, phrase.get<std::string>()})) {
                    return std::string("phrases cannot be stored");
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> loadQuotes(World& world, const Json& quotes) {
    if (!quotes.is_array()) return std::string("\"quotes\" is not a list");
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        const Json& q = quotes[i];
        const std::string where = "quotes[" + std::to_string(i) + "]";
        if (!q.is_object()) return where + " is not an object";
        // Stays NULL when the entry has no phone, which makes the quote count for everybody,
        // logged out or not.
        DbValue user = nullptr;
        if (q.contains("phone")) {
            auto u = world.userByPhone(q.value("phone", ""));
            if (!u) return where + ": \"phone\" names no user";
            user = u->id;
        }
        Json fields = q;
        // These two choose when the quote applies and are stored in columns of their own. They
        // must leave the record because quotePrice copies each remaining field into the price
        // reply.
        fields.erase("phone");
        fields.erase("ride_type");
        // Quotes are added to those already stored, not put in their place. A ride type left out
        // is stored as 0, which quotesFor matches with any type.
        if (!world.database().run("INSERT INTO quotes (user_id, ride_type, record) VALUES (?, ?, ?)",
                                  {user, q.value("ride_type", std::int64_t{0}), fields.dump()})) {
            return where + " cannot be stored";
        }
    }
    return std::nullopt;
}

std::optional<std::string> loadBookingPart(World& world, const Json& part) {
    if (!part.is_object()) return std::string("\"booking\" is not an object");
    if (part.contains("prices")) {
        if (!part["prices"].is_object()) return std::string("booking.prices is not an object");
        if (!world.setSetting("booking_prices", part["prices"])) return std::string("booking.prices cannot be stored");
    }
    if (part.contains("scene_list_message")) {
        if (!world.setSetting("scene_list_message", part["scene_list_message"])) return std::string("cannot be stored");
    }
    if (part.contains("passengers")) {
        const Json& list = part["passengers"];
        if (!list.is_array()) return std::string("booking.passengers is not a list");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Json& p = list[i];
            const std::string where = "booking.passengers[" + std::to_string(i) + "]";
            if (!p.is_object()) return where + " is not an object";
            auto user = world.userByPhone(p.value("phone", ""));
            if (!user) return where + ": \"phone\" names no user";
            // Checked first because value() throws when the stored type does not fit the one asked
            // for.
            if (p.contains("coupon") && !p["coupon"].is_number()) return where + ": \"coupon\" is no number";
            const bool check = p.value("phone_check", false);
            const double coupon = p.value("coupon", 0.0);
            // Both columns are overwritten for a known user, so an entry without "coupon" sets the
            // coupon to 0, and one without "phone_check" marks the phone as checked. The column
            // holds the opposite of the scenario's flag: phone_check true is stored as 0.
            if (!world.database().run("INSERT INTO booking_accounts (user_id, phone_checked, coupon) VALUES (?, ?, ?) "
                                      "ON CONFLICT(user_id) DO UPDATE SET phone_checked = excluded.phone_checked, coupon = excluded.coupon",
                                      {user->id, std::int64_t{check ? 0 : 1}, coupon})) {
                return where + " cannot be stored";
            }
        }
    }
    if (part.contains("served")) {
        if (!part["served"].is_object()) return std::string("booking.served is not an object");
        // Cities not named here keep their state: an earlier entry in the table or, without one,
        // the map's detailed list.
        for (const auto& [city, on] : part["served"].items()) {
            if (!on.is_boolean()) return "booking.served." + city + " is not true or false";
            booking::setServed(world, city, on.get<bool>());
        }
    }
    return std::nullopt;
}

}  // namespace

// The haversine formula on a sphere, with angles in degrees. One degree of latitude comes to about
// 111.2 km. The same point twice gives 0.
double greatCircleMetres(double lat1, double lon1, double lat2, double lon2) {
    const double p1 = lat1 * kBookingPi / 180, p2 = lat2 * kBookingPi / 180;
    const double dp = (lat2 - lat1) * kBookingPi / 180, dl = (lon2 - lon1) * kBookingPi / 180;
    const double a = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    return 2 * kEarthRadiusMetres * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// ---- The map ------------------------------------------------------------------------------

std::shared_ptr<const BookingMap> bookingMapOf(const std::string& resourcesFolder) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const BookingMap>> maps;
    // Held while the files are read, so two first callers do not load the same folder twice.
    std::lock_guard lock(mutex);
    auto& map = maps[resourcesFolder];
    // A folder is read once per process. A failed load is kept too, as a map without cities, so
    // callers never get a null pointer, and changed files are seen only after a restart.
    if (!map) {
        auto loaded = std::make_shared<BookingMap>();
        loaded->load(resourcesFolder);
        map = loaded;
    }
    return map;
}

// Starts from empty lists, so a map can be loaded again without doubling its cities. Only an
// unreadable city list counts as an error.
std::optional<std::string> BookingMap::load(const std::string& resourcesFolder) {
    cities_.clear();
    detailed_.clear();
    auto list = readJsonFile(resourcesFolder + "/map/cities.json");
    if (!list || !list->is_array()) return resourcesFolder + "/map/cities.json cannot be read as a list of cities";
    for (const auto& c : *list) {
        // An entry without a position cannot be found by cityAt, so it is passed over and the rest
        // of the list still loads.
        if (!c.is_object() || !c.contains("lat") || !c.contains("lon")) continue;
        MapCity city;
        city.name = c.value("city_name", "");
        city.id = c.value("id", std::int64_t{0});
        city.baiduCityId = c.value("baidu_city_id", std::int64_t{0});
        city.lat = c.value("lat", 0.0);
        city.lon = c.value("lon", 0.0);
        city.radiusKm = c.value("radius_km", 20.0);
        // The record goes into a ride's points as the city's description. Fields missing in the
        // file stay missing here instead of getting a default.
        for (const char* key : {"id", "city_name", "city_ename", "province_name", "province_ename", "baidu_city_id"}) {
            if (c.contains(key)) city.record[key] = c[key];
        }
        // The name is the key of the served cities, and servedRefusal takes an empty one to mean
        // no city, so nameless entries are dropped.
        if (!city.name.empty()) cities_.push_back(std::move(city));
    }
    // This file is optional. Without it no city is served until the scenario or a control call
    // switches one on.
    if (auto gen = readJsonFile(resourcesFolder + "/map/mapgen.json"); gen && gen->contains("detailed_cities")) {
        for (const auto& d : (*gen)["detailed_cities"]) {
            if (d.is_object() && d.contains("city") && d["city"].is_string()) detailed_.push_back(d["city"].get<std::string>());
        }
    }
    return std::nullopt;
}

// Picks the nearest centre among the cities whose radius covers the point: 8 km from one and 15 km
// from another, both with a 20 km radius, gives the first. On equal distances the earlier in the
// list stays. The pointer is null when no radius reaches the point, and is valid only as long as
// the map is.
const MapCity* BookingMap::cityAt(double lat, double lon) const {
    const MapCity* best = nullptr;
    double bestDistance = 0;
    for (const auto& city : cities_) {
        const double d = greatCircleMetres(lat, lon, city.lat, city.lon);
        if (d > city.radiusKm * 1000) continue;
        if (!best || d < bestDistance) {
            best = &city;
            bestDistance = d;
        }
    }
    return best;
}

// If two cities share an id, the first in the list is found.
const MapCity* BookingMap::cityByBaiduId(std::int64_t id) const {
    for (const auto& city : cities_) {
        if (city.baiduCityId == id) return &city;
    }
    return nullptr;
}

const MapCity* BookingMap::cityNamed(const std::string& name) const {
    for (const auto& city : cities_) {
        if (city.name == name) return &city;
    }
    return nullptr;
}

namespace booking {

// Stores the booking parts of a scenario and stops at the first error, whose text it returns. The
// users must be in the world before this runs, since quotes and passengers find theirs by phone. A
// part that is absent leaves its tables as they are.
std::optional<std::string> loadScenarioParts(World& world, const Json& scenario) {
    if (scenario.contains("scenes")) {
        std::string error;
        if (!replaceScenes(world, scenario["scenes"], &error)) return error;
    }
    if (scenario.contains("phrases")) {
        if (auto e = loadPhrases(world, scenario["phrases"])) return e;
    }
    if (scenario.contains("quotes")) {
        if (auto e = loadQuotes(world, scenario["quotes"])) return e;
    }
    if (scenario.contains("booking")) {
        if (auto e = loadBookingPart(world, scenario["booking"])) return e;
    }
    return std::nullopt;
}

// A record that cannot be parsed is left out, so the count that getSceneList reports covers the
// readable scenes only. A failed query gives an empty list.
Json scenes(World& world) {
    Json list = Json::array();
    for (const auto& row : world.database().query("SELECT record FROM scenes ORDER BY ord, id").value_or(std::vector<DbRow>{})) {
        Json scene = parsedRecord(row.text("record"));
        if (scene.is_object()) list.push_back(std::move(scene));
    }
    return list;
}

// An unreadable record is answered like an unknown id.
std::optional<Json> scene(World& world, std::int64_t id) {
    auto row = world.database().first("SELECT record FROM scenes WHERE id = ?", {id});
    if (!row) return std::nullopt;
    Json scene = parsedRecord(row->text("record"));
    if (!scene.is_object()) return std::nullopt;
    return scene;
}

// Puts a new list in place of all scenes, or changes nothing. On failure it returns false and
// writes the reason to error, which may be null.
bool replaceScenes(World& world, const Json& list, std::string* error) {
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    if (!list.is_array()) return fail("\"scenes\" is not a list");
    // The whole list is checked before the first write, and the loop that stores the scenes relies
    // on it when it reads s["id"] as an integer.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (auto e = checkScene(list[i], i)) return fail(*e);
    }
    Database& db = world.database();
    auto guard = db.lock();
    // The savepoint joins the delete and the inserts, and unlike BEGIN it also works inside a
    // transaction that is already open.
    if (!db.exec("SAVEPOINT scenes")) return fail("scenes cannot be stored");
    bool ok = db.run("DELETE FROM scenes");
    std::int64_t ord = 0;
    for (const auto& s : list) {
        // A repeated id replaces the earlier row and takes the later place: ids 5, 7, 5 end up
        // listed as 7, 5. After a failure the remaining scenes are skipped.
        if (ok) ok = db.run("INSERT OR REPLACE INTO scenes (id, ord, record) VALUES (?, ?, ?)", {s["id"].get<std::int64_t>(), ++ord, s.dump()});
    }
    if (!ok) db.exec("ROLLBACK TO scenes");
    // Needed in both cases: ROLLBACK TO undoes the changes but leaves the savepoint open, and only
    // RELEASE ends it.
    db.exec("RELEASE scenes");
    return ok ? true : fail("scenes cannot be stored");
}

std::vector<std::string> phrases(World& world, const std::string& kind) {
    std::vector<std::string> out;
    for (const auto& row :
         world.database().query("SELECT content FROM phrases WHERE kind = ? ORDER BY ord", {kind}).value_or(std::vector<DbRow>{})) {
        out.push_back(row.text("content"));
    }
    return out;
}

// A user without an account row needs no check, so the mark has to be set on purpose by the
// scenario or by setPhoneNeedsCheck.
bool phoneNeedsCheck(World& world, std::int64_t userId) {
    auto row = world.database().first("SELECT phone_checked FROM booking_accounts WHERE user_id = ?", {userId});
    return row && row->integer("phone_checked") == 0;
}

// Creates the account row if there is none. In an existing row only the mark changes and the
// coupon stays.
void setPhoneNeedsCheck(World& world, std::int64_t userId, bool on) {
    world.database().run("INSERT INTO booking_accounts (user_id, phone_checked) VALUES (?, ?) "
                         "ON CONFLICT(user_id) DO UPDATE SET phone_checked = excluded.phone_checked",
                         {userId, std::int64_t{on ? 0 : 1}});
}

double coupon(World& world, std::int64_t userId) {
    auto row = world.database().first("SELECT coupon FROM booking_accounts WHERE user_id = ?", {userId});
    return row ? row->real("coupon") : 0;
}

// A row in the table decides first, in both directions, so a detailed city can be switched off and
// another one switched on. Without a row, the cities listed as detailed are served. Names are
// compared exactly.
bool isServed(World& world, const BookingMap& map, const std::string& city) {
    if (city.empty()) return false;
    if (auto row = world.database().first("SELECT served FROM served_cities WHERE city = ?", {city})) return row->integer("served") != 0;
    for (const auto& detailed : map.detailedCities()) {
        if (detailed == city) return true;
    }
    return false;
}

void setServed(World& world, const std::string& city, bool on) {
    world.database().run("INSERT INTO served_cities (city, served) VALUES (?, ?) ON CONFLICT(city) DO UPDATE SET served = excluded.served",
                         {city, std::int64_t{on ? 1 : 0}});
}

// Finds the quotes for this user and type, the general ones included. The user counts before the
// type in the order: if everybody's quote for type 1 says 20 and the user's own quote for type 0
// says 15, the user's comes later and 15 stands. A logged-out caller is bound as -1 and still gets
// everybody's entries through the NULL test.
std::vector<Json> quotesFor(World& world, std::optional<std::int64_t> userId, std::int64_t rideType) {
    std::vector<Json> out;
    auto rows = world.database().query(
        "SELECT record FROM quotes WHERE (user_id IS NULL OR user_id = ?) AND (ride_type = 0 OR ride_type = ?) "
        "ORDER BY user_id IS NULL DESC, ride_type = 0 DESC, id",
        {userId ? DbValue{*userId} : DbValue{std::int64_t{-1}}, rideType});
    // The general entries first, so that the user's own and the type's own apply last.
    for (const auto& row : rows.value_or(std::vector<DbRow>{})) {
        Json record = parsedRecord(row.text("record"));
        if (record.is_object()) out.push_back(std::move(record));
    }
    return out;
}

// Newest rides first. A record that cannot be parsed stays in the list as null, so callers must
// test it before reading fields.
std::vector<std::pair<std::int64_t, Json>> ridesOfPassenger(World& world, std::int64_t userId) {
    std::vector<std::pair<std::int64_t, Json>> out;
    for (const auto& row : world.database()
                               .query("SELECT id, record FROM rides WHERE passenger_id = ? ORDER BY id DESC", {userId})
                               .value_or(std::vector<DbRow>{})) {
        out.emplace_back(row.integer("id"), parsedRecord(row.text("record")));
    }
    return out;
}

Json bookRide(World& world, const RideDraft& draft) {
    Database& db = world.database();
    // Held until the ride is stored. Otherwise two bookings at the same moment could read the same
    // highest id, and the second would take the number of the first.
    auto guard = db.lock();
    auto last = db.first("SELECT COALESCE(MAX(id), 0) AS id FROM rides WHERE id >= ?", {kFirstRideId});
    // With no ride in the range the query gives 0, and max() lifts 0 + 1 to 100001. After ride
    // 100007 the next is 100008.
    const std::int64_t id = std::max(kFirstRideId, (last ? last->integer("id") : 0) + 1);
    auto passenger = world.userById(draft.passengerId);
    Json ride = {
        {"id", id},
        {"status", "new"},
        {"type", draft.rideType},
        {"ride_category", draft.rideCategory},
        {"initiator_user_cid", passenger ? passenger->cid : std::string()},
        {"from_poi", draft.fromPoi},
        {"to_poi", draft.toPoi},
        {"distance", static_cast<std::int64_t>(std::llround(draft.distanceMeters))},
        {"suggest_price", draft.suggestPrice},
        {"price", draft.price},
        {"tip_price", draft.tipPrice},
        {"person_num", draft.personNum},
        {"time_type", draft.timeType},
        {"plan_start_time", draft.planStartTime},
        {"create_time", Clock::compactTime(world.clock().now())},
        {"initiator_comment", draft.comment},
        {"origin_initiator_comment", draft.comment},
        {"multi_ride_join", draft.multiRide ? 1 : 0},
    };
    // Optional parts are left out of the record when the draft does not have them, so their mere
    // presence tells a reader that they apply.
    if (draft.startBaiduCityId) ride["start_baidu_city_id"] = draft.startBaiduCityId;
    if (draft.endBaiduCityId) ride["end_baidu_city_id"] = draft.endBaiduCityId;
    if (!draft.mridePriceInfo.is_null()) ride["mride_price_info"] = draft.mridePriceInfo;
    if (!draft.pkgInfo.is_null()) {
        // Copied because the draft is const and the package needs the ride's id, which is known
        // only now.
        Json pkg = draft.pkgInfo;
        pkg["ride_id"] = id;
        ride["pkg_info"] = pkg;
    }
    if (draft.tourism) {
        // A tourism ride gets this object even without a scene or a return time, so it can be
        // recognised by it.
        Json tourism = {{"ride_id", id}};
        if (!draft.scene.is_null()) tourism["scene"] = draft.scene;
        if (!draft.planReturnTime.empty()) tourism["plan_return_time"] = draft.planReturnTime;
        ride["tourism_info"] = tourism;
    }
    if (!draft.voiceUrl.empty()) ride["voice_msg"] = {{"url", draft.voiceUrl}, {"duration_seconds", draft.voiceSeconds}};
    // The 0 stands for no driver, in the same sense as in ownRide and clientRide.
    world.putRide(id, draft.passengerId, 0, ride);
    return ride;
}

// Marks the ride as cancelled and keeps its record, passenger and driver. The status is no longer
// one that openOrderRefusal counts as open, so the passenger can book for the same time again.
// False means that the ride does not exist or could not be stored.
bool cancelRide(World& world, std::int64_t rideId) {
    // The whole record is read, changed and written back, so a change made in between by another
    // request would be lost without the lock.
    auto guard = world.database().lock();
    std::int64_t passenger = 0, driver = 0;
    auto ride = world.ride(rideId, &passenger, &driver);
    if (!ride) return false;
    (*ride)["status"] = "cancelled";
    (*ride)["cancel_time"] = Clock::compactTime(world.clock().now());
    return world.putRide(rideId, passenger, driver, *ride);
}

}  // namespace booking

}  // namespace simserver
