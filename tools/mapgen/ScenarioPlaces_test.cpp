// The committed world serves the simulation server's scenarios: every place a scenario names
// (rides' ends, routes, homes and offices, posts, positions) lies within a route's reach of a
// road, and every ride has a driving route from its start to its end, so that its map draws
// the route line.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services/map/MapSearchEngine.h"
#include "platform/services/map/MapWorld.h"

namespace {

using Json = nlohmann::json;
using platform::map::GeoPoint;

std::string scenarioSourcePath(const std::string& relative) {
    const char* root = std::getenv("KELO_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + relative;
}

// A coordinate as scenarios write it: a number or a decimal text.
std::optional<double> coordinate(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    try {
        std::size_t used = 0;
        const std::string text = value.get<std::string>();
        const double v = std::stod(text, &used);
        if (used == text.size()) return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The place of an object with "latitude" and "longitude" (or "lat" and "lon").
std::optional<GeoPoint> placeOf(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    for (const auto& [latKey, lonKey] : {std::pair{"latitude", "longitude"}, std::pair{"lat", "lon"}}) {
        if (!object.contains(latKey) || !object.contains(lonKey)) continue;
        auto lat = coordinate(object[latKey]), lon = coordinate(object[lonKey]);
        if (lat && lon) return GeoPoint{*lat, *lon};
    }
    return std::nullopt;
}

struct NamedPlace {
    std::string where;
    GeoPoint at;
};

void collectPlaces(const Json& value, const std::string& where, std::vector<NamedPlace>& out) {
    if (auto at = placeOf(value)) out.push_back({where, *at});
    if (value.is_object()) {
        for (const auto& [key, item] : value.items()) collectPlaces(item, where + "." + key, out);
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) collectPlaces(value[i], where + "[" + std::to_string(i) + "]", out);
    }
}

TEST(ScenarioPlaces, EveryPlaceIsOnARoadAndEveryRideHasARoute) {
    auto world = platform::map::MapWorld::open(scenarioSourcePath("resources/map/world.sqlite"));
    ASSERT_TRUE(world);
    int places = 0, rides = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scenarioSourcePath("tools/simserver/scenarios"))) {
        if (entry.path().extension() != ".json") continue;
        const std::string file = entry.path().filename().string();
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const Json scenario = Json::parse(text.str());
        std::vector<NamedPlace> found;
        collectPlaces(scenario, file, found);
        for (const NamedPlace& place : found) {
            ++places;
            EXPECT_TRUE(platform::map::nearestRoad(*world, place.at, 1000))
                << place.where << " (" << place.at.lat << ", " << place.at.lon << ") lies more than 1 km from any road";
        }
        if (!scenario.contains("rides")) continue;
        for (const Json& ride : scenario["rides"]) {
            auto from = placeOf(ride.value("from_poi", Json())), to = placeOf(ride.value("to_poi", Json()));
            if (!from || !to) continue;
            ++rides;
            const auto route = platform::map::drivingRoute(*world, *from, *to);
            EXPECT_TRUE(route.found && !route.steps.empty())
                << file << ": ride " << ride.value("id", Json()).dump() << " from " << ride["from_poi"].value("short_address", "")
                << " to " << ride["to_poi"].value("short_address", "") << " has no driving route";
        }
    }
    // The scenarios were read at all.
    EXPECT_GT(places, 50);
    EXPECT_GT(rides, 20);
}

}  // namespace
