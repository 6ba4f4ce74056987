#pragma once
// The map's world, read from its SQLite file (WorldSchema.h): the cities and expressways when
// it opens, each city's districts, roads, areas and places on first use, the road graph on the
// first route. Read-only; main thread only.
//
// The file is the bundle's "map/world.sqlite" unless a test gives another (setWorldPath).
// A missing or unreadable file is an empty world (logged once): searches find nothing and the
// map shows bare land.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/map/MapGeometry.h"

namespace platform {
class SQLiteDatabase;
}

namespace platform::map {

struct WorldCity {
    int id = 0;      // the map's city id
    int keloId = 0;  // the service's id of the city
    std::string name;       // the map's spelling ("北京市")
    std::string shortName;  // "北京"
    std::string province;   // the map's spelling of the province ("北京市", "广东省")
    GeoPoint centre;
    double radiusM = 0;
    bool detailed = false;
    GeoBox box;
};

struct WorldDistrict {
    long id = 0;
    int cityId = 0;
    std::string name;
    GeoPoint at;
};

struct WorldRoad {
    long id = 0;
    int cityId = 0;  // 0: an expressway between cities
    std::string name;
    int cls = 4;
    bool oneway = false;
    bool panorama = false;
    std::vector<GeoPoint> points;
    std::vector<WorldPoint> projected;
    std::vector<double> along;  // metres from the first point to each point
    GeoBox box;
    int houseInterval = 0;  // 0: no house numbers
    int firstLeft = 1, firstRight = 2;
};

struct WorldPlace {
    long id = 0;
    std::string uid, name, category, address;
    GeoPoint at;
    WorldPoint projected;
    int cityId = 0;
    long districtId = 0, roadId = 0;
    int houseNumber = 0;
    bool landmark = false;
};

struct WorldArea {
    long id = 0;
    int cityId = 0;
    std::string kind, name;
    std::vector<GeoPoint> outline;
    std::vector<WorldPoint> projected;
    GeoBox box;
};

// Items of one kind in cells of a fixed size, for box queries.
class SpatialGrid {
public:
    void build(const GeoBox& box, double cellDegrees);
    void insert(int item, const GeoBox& itemBox);
    // Each item whose cells meet the box, once.
    void query(const GeoBox& box, const std::function<void(int)>& visit) const;
    // The items whose cells meet the box, ascending, once each; safe on several threads at once
    // (query marks what it has seen in the grid).
    std::vector<int> items(const GeoBox& box) const;

private:
    GeoBox box_;
    double cell_ = 0.005;
    int columns_ = 0, rows_ = 0;
    std::vector<std::vector<int>> cells_;
    mutable std::vector<std::uint32_t> seen_;
    mutable std::uint32_t stamp_ = 0;
};

struct CityData {
    int cityId = 0;
    std::vector<WorldDistrict> districts;
    std::vector<WorldRoad> roads;
    std::vector<WorldPlace> places;
    std::vector<WorldArea> water, parks, blocks;
    SpatialGrid roadGrid, placeGrid, blockGrid, areaGrid;  // areaGrid: water then parks
    std::map<long, int> roadIndex;
};

// One edge of the road graph.
struct GraphEdge {
    long roadId = 0;
    int from = 0, to = 0;  // node indexes
    int firstPoint = 0, lastPoint = 0;
    double metres = 0;
    double seconds = 0;
    bool oneway = false;
};

struct RoadGraph {
    std::vector<GeoPoint> nodes;      // by index; ids are index + 1
    std::vector<int> nodeCity;
    std::vector<GraphEdge> edges;
    // Per node the edges that leave it: (edge index, forward along the road).
    std::vector<std::vector<std::pair<int, bool>>> out;
    std::map<long, std::vector<int>> edgesOfRoad;
};

class MapWorld {
public:
    // The shared world of the run (opened on first use).
    static std::shared_ptr<MapWorld> shared();
    // Opens a world file; an unreadable one gives an empty world.
    static std::shared_ptr<MapWorld> open(const std::string& path);

    const std::vector<WorldCity>& cities() const { return cities_; }
    const WorldCity* city(int id) const;
    // By the short name or the map's spelling ("北京", "北京市"); nullptr when none.
    const WorldCity* cityNamed(const std::string& name) const;
    // The nearest city centre whose radius holds the point; nullptr outside every city.
    const WorldCity* cityAt(GeoPoint p) const;

    // The city's data, loaded on first use (nullptr for an unknown city).
    const CityData* cityData(int cityId);
    const std::vector<WorldRoad>& expressways() const { return expressways_; }
    const WorldRoad* road(long id);
    const WorldDistrict* nearestDistrict(const CityData& data, GeoPoint p) const;

    const RoadGraph& graph();
    bool isEmpty() const { return cities_.empty(); }
    const std::string& path() const { return path_; }

    MapWorld();
    ~MapWorld();

private:
    void loadCatalogue();
    std::unique_ptr<CityData> loadCity(int cityId);
    std::vector<WorldRoad> loadRoads(int cityId);

    std::string path_;
    std::shared_ptr<SQLiteDatabase> db_;
    std::vector<WorldCity> cities_;
    std::map<int, std::size_t> cityIndex_;
    std::vector<WorldRoad> expressways_;
    std::map<long, int> roadCity_;
    std::map<int, std::unique_ptr<CityData>> loaded_;
    std::unique_ptr<RoadGraph> graph_;
};

// The world file of the run: empty for the bundle's. The shared world reopens on the next use.
void setWorldPath(const std::string& path);
std::string worldPath();

// Travel speed by road class, km/h.
double roadSpeedKmh(int cls);

}  // namespace platform::map
