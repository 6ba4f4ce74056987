#pragma once
// The booking part of the world: scenic spots, preset phrases, fixed quotes, each passenger's
// booking state (whether the phone still has to be verified for booking, the coupon), the
// cities in service, the map's cities with their centres, and the one operation that writes a
// new ride. Everything lives in the world's SQLite file (tables of schema 2) except the map
// data, read once from the app's resources (map/cities.json, map/mapgen.json).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/simserver/core/World.h"

namespace simserver {

// A city of the map with its centre and radius: what a coordinate is looked up in.
struct MapCity {
    std::string name;
    std::int64_t id = 0;
    std::int64_t baiduCityId = 0;
    double lat = 0;
    double lon = 0;
    double radiusKm = 0;
    nlohmann::json record;  // the client's city record (id, names, map city id)
};

class BookingMap {
public:
    // Reads map/cities.json and the detailed cities of map/mapgen.json under the folder; an
    // error text when the city list cannot be read.
    std::optional<std::string> load(const std::string& resourcesFolder);
    // The city whose radius holds the point (the nearest when several do), or nullptr.
    const MapCity* cityAt(double lat, double lon) const;
    const MapCity* cityByBaiduId(std::int64_t id) const;
    const MapCity* cityNamed(const std::string& name) const;
    // The map's detailed cities: served unless the world says otherwise.
    const std::vector<std::string>& detailedCities() const { return detailed_; }
    const std::vector<MapCity>& cities() const { return cities_; }

private:
    std::vector<MapCity> cities_;
    std::vector<std::string> detailed_;
};

// The map of a resources folder, read once and kept.
std::shared_ptr<const BookingMap> bookingMapOf(const std::string& resourcesFolder);

// Great-circle distance in metres.
double greatCircleMetres(double lat1, double lon1, double lat2, double lon2);

// What a new ride is made of: the booking's checked values.
struct RideDraft {
    std::int64_t passengerId = 0;
    std::int64_t rideType = 0;
    std::int64_t rideCategory = 0;
    nlohmann::json fromPoi;  // MapPointEntity records
    nlohmann::json toPoi;
    std::string planStartTime;
    std::string planReturnTime;  // tourism round trips
    std::int64_t personNum = 1;
    std::int64_t timeType = 0;
    bool multiRide = false;
    double suggestPrice = 0;
    double price = 0;
    double tipPrice = 0;
    double distanceMeters = 0;
    std::string comment;
    nlohmann::json mridePriceInfo;  // null unless a 1+1 ride
    nlohmann::json pkgInfo;         // null unless a goods delivery (its four keys)
    nlohmann::json scene;           // null unless a tourism ride to a scene
    bool tourism = false;
    std::int64_t startBaiduCityId = 0;
    std::int64_t endBaiduCityId = 0;
    std::string voiceUrl;  // an upload of the passenger (path), or empty
    std::int64_t voiceSeconds = 0;
};

namespace booking {

// The scenario's parts: "scenes" (a list), "phrases" ({"passenger": {"0": [...]}, "driver":
// {"1": [...]}}), "quotes" (a list of {"phone"?, "ride_type"?, fields...}) and "booking"
// ({"prices": {...}, "passengers": [{"phone", "phone_check", "coupon"}], "served": {"城市":
// true|false}, "scene_list_message": "..."}). An error text naming the first bad entry.
std::optional<std::string> loadScenarioParts(World& world, const nlohmann::json& scenario);

// ---- Scenes, in their stable order.
nlohmann::json scenes(World& world);
std::optional<nlohmann::json> scene(World& world, std::int64_t id);
// Replaces every scene by the list (an empty list empties them); false on a bad entry.
bool replaceScenes(World& world, const nlohmann::json& list, std::string* error = nullptr);

// ---- Phrases of a kind: "passenger:0", "passenger:2", "passenger:3", "driver:<route type>".
std::vector<std::string> phrases(World& world, const std::string& kind);

// ---- Passengers' booking state.
bool phoneNeedsCheck(World& world, std::int64_t userId);
void setPhoneNeedsCheck(World& world, std::int64_t userId, bool on);
double coupon(World& world, std::int64_t userId);

// ---- Cities in service: the world's word, else served exactly when detailed.
bool isServed(World& world, const BookingMap& map, const std::string& city);
void setServed(World& world, const std::string& city, bool on);

// ---- Quotes fixed for a user and a ride type (the user's own first, then anyone's); each
// entry's fields replace the formula's.
std::vector<nlohmann::json> quotesFor(World& world, std::optional<std::int64_t> userId, std::int64_t rideType);

// ---- Rides.
// The passenger's rides, newest first: {"id", "record"}.
std::vector<std::pair<std::int64_t, nlohmann::json>> ridesOfPassenger(World& world, std::int64_t userId);
// Writes a new ride (ids from 100001) with status "new"; the stored record.
nlohmann::json bookRide(World& world, const RideDraft& draft);
// "cancelled" with the cancel time; false for no such ride.
bool cancelRide(World& world, std::int64_t rideId);

}  // namespace booking

}  // namespace simserver
