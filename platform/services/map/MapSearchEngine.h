#pragma once
// What the map's searches compute from the world (MapWorld.h), before the SDK's searchers
// hand it over on the run loop:
//
// - Reverse geocode: the city whose radius holds the point (none: not found), the nearest road
//   within 1 km with the house number at the point's foot on it, the district, the address
//   from province to house number, and up to 10 places within 1 km, nearest first.
// - Place search: in one city (by its short name or the map's spelling) or in every city
//   ("全国"); names containing the keyword first, then addresses; within each, an exact match
//   before a prefix before a match inside; ties by the distance to the city's centre, then by
//   uid. An empty keyword finds nothing. Results come in pages.
// - Driving route: the quickest path over the road graph (A*, travel time by road class) from
//   the foot of the nearest road to each point (none within 1 km: not found), across cities by
//   the expressways; one step per run of one road.
// - Panorama: available within 30 m of a street with street views of a detailed city.

#include <optional>
#include <string>
#include <vector>

#include "platform/services/map/MapGeometry.h"

namespace platform::map {

class MapWorld;
struct WorldRoad;

struct PlaceResult {
    std::string uid, name, address, category;
    std::string city;  // the map's spelling of its city
    GeoPoint at;
    double distance = 0;  // metres from the point asked about (geocode) or the city centre (search)
};

struct AddressResult {
    bool found = false;
    GeoPoint at;
    std::string province, city, district, street, streetNumber;
    std::string address;
    std::vector<PlaceResult> places;
};
AddressResult reverseGeocode(MapWorld& world, GeoPoint point);

struct PlaceSearchResult {
    std::vector<PlaceResult> places;  // this page
    int total = 0;
    int pageIndex = 0;
    int pageCount = 0;
};
inline constexpr const char* kMapWholeCountry = "全国";
PlaceSearchResult searchPlaces(MapWorld& world, const std::string& keyword, const std::string& city, int pageIndex,
                               int pageCapacity);

struct RouteStep {
    long roadId = 0;
    std::string roadName;
    std::vector<GeoPoint> points;
    double metres = 0;
    double seconds = 0;
};
struct RouteResult {
    bool found = false;
    std::vector<RouteStep> steps;
    double metres = 0;
    double seconds = 0;
};
RouteResult drivingRoute(MapWorld& world, GeoPoint from, GeoPoint to);

bool panoramaAvailable(MapWorld& world, GeoPoint point);

struct RoadHit {
    const WorldRoad* road = nullptr;
    std::size_t segment = 0;
    SegmentProjection projection;
};
// The nearest road within the distance (city roads and expressways).
std::optional<RoadHit> nearestRoad(MapWorld& world, GeoPoint point, double maxMetres, bool panoramaOnly = false);

// A place by its exact name, in the given city or (empty) in any: detailed cities first, then by
// city id.
std::optional<PlaceResult> findPlace(MapWorld& world, const std::string& name, const std::string& city = {});

}  // namespace platform::map
