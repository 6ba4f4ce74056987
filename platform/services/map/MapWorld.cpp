/*
 * Reads the map's world from a read-only SQLite file and keeps it in memory as vectors, lookup
 * tables and grids. Opening a world loads the list of cities, a table from road id to city id, and
 * the roads filed under city 0; everything else of a city is read the first time cityData() is
 * asked for it. Stored points are whole microdegrees, turned here into degrees, world coordinates
 * and bounding boxes. Each city's items are then filed in grids by their position in its vectors,
 * so those vectors must keep their order. The routing graph is built apart from this, on the first
 * call of graph().
 */
#include "platform/services/map/MapWorld.h"

#include <algorithm>
#include <cstring>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/sqlite/SQLiteStatement.h"

namespace platform::map {
namespace {

struct WorldHolder : NSObject {
    std::string path;  // empty: the bundle's
    // Null until shared() opens it, and null again after setWorldPath(), which is how a new path
    // takes effect.
    std::shared_ptr<MapWorld> world;
};

std::shared_ptr<WorldHolder> worldHolder() { return platform::Singleton<WorldHolder>::shared(); }

// Each point takes 8 bytes: latitude, then longitude, as signed little-endian 32-bit microdegrees.
// The bytes 40 42 0F 00 give 1,000,000, which is 1.0 degree. The length is divided by 8 rounding
// down, so a blob of 20 bytes yields 2 points and its last 4 bytes are ignored.
std::vector<GeoPoint> decodeWorldPoints(const NSData& blob) {
    std::vector<GeoPoint> out;
    const std::uint8_t* b = blob.bytes();
    const std::size_t n = blob.length() / 8;
    out.reserve(n);
    auto read = [&](std::size_t at) {
        const std::uint32_t u = static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
                                (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
        // The bytes are joined unsigned so that the shift by 24 is well defined; this cast then
        // brings back the sign for southern and western values.
        return static_cast<std::int32_t>(u);
    };
    for (std::size_t i = 0; i < n; ++i) out.push_back({read(i * 8) * 1e-6, read(i * 8 + 4) * 1e-6});
    return out;
}

GeoBox boxOf(const std::vector<GeoPoint>& pts) {
    GeoBox box;
    for (const auto& p : pts) box.add(p);
    return box;
}

// Keeps order and count, so index k means the same point in both lists. The result is stored
// beside the degrees, which spares the tile drawing a projection per point.
std::vector<WorldPoint> projectAll(const std::vector<GeoPoint>& pts) {
    std::vector<WorldPoint> out;
    out.reserve(pts.size());
    for (const auto& p : pts) out.push_back(project(p));
    return out;
}

// Longitude must be the column right after latitude in the query.
GeoPoint microPoint(const SQLiteStatement& s, int latColumn) {
    return {s.columnInt64(latColumn) * 1e-6, s.columnInt64(latColumn + 1) * 1e-6};
}

// Runs the query with the parameters and calls row for each result row.
void eachRow(SQLiteDatabase& db, std::string_view sql, const std::vector<Value>& params,
             const std::function<void(const SQLiteStatement&)>& row) {
    SQLiteStatement s = db.prepare(sql);
    // A statement that fails to prepare or bind calls row zero times, so the caller just ends up
    // with an empty list.
    if (!s || !s.bindAll(params)) return;
    while (s.step() == SQLiteStep::Row) row(s);
}

// Column 0 must be the id; the column of the outline differs per table and is passed in. Kind and
// name come from the caller because not every table has them.
WorldArea readArea(const SQLiteStatement& s, int cityId, const std::string& kind, const std::string& name, int blobColumn) {
    WorldArea a;
    a.id = s.columnInt64(0);
    a.cityId = cityId;
    a.kind = kind;
    a.name = name;
    a.outline = decodeWorldPoints(s.columnBlob(blobColumn));
    a.projected = projectAll(a.outline);
    a.box = boxOf(a.outline);
    return a;
}

}  // namespace

// Classes outside 0 to 4 take the nearest end, so class 7 gets 25 km/h. graph() turns these speeds
// into travel times.
double roadSpeedKmh(int cls) {
    static constexpr double kSpeeds[] = {100, 60, 45, 35, 25};
    return kSpeeds[std::clamp(cls, 0, 4)];
}

void SpatialGrid::build(const GeoBox& box, double cellDegrees) {
    box_ = box;
    cell_ = cellDegrees;
    // The division is cut to a whole number and one is added, so a partly filled last column has
    // cells too: a width of 0.010 degrees with cells of 0.004 gives 2 + 1 = 3 columns. There is at
    // least one column and one row whatever the box.
    columns_ = std::max(1, static_cast<int>((box.maxLon - box.minLon) / cell_) + 1);
    rows_ = std::max(1, static_cast<int>((box.maxLat - box.minLat) / cell_) + 1);
    cells_.assign(static_cast<std::size_t>(columns_ * rows_), {});
}

// Files the item in each cell its box touches, so one item can sit in several cells, and more than
// once in a cell if it is inserted repeatedly. Both lookups remove such repeats. Items must be
// zero or more, as they index seen_. Before build() there are no cells and the call does nothing.
void SpatialGrid::insert(int item, const GeoBox& b) {
    if (cells_.empty() || b.empty()) return;
    // Clamping puts whatever lies beyond the grid's box into the edge cells instead of indexing
    // outside cells_.
    const int c0 = std::clamp(static_cast<int>((b.minLon - box_.minLon) / cell_), 0, columns_ - 1);
    const int c1 = std::clamp(static_cast<int>((b.maxLon - box_.minLon) / cell_), 0, columns_ - 1);
    const int r0 = std::clamp(static_cast<int>((b.minLat - box_.minLat) / cell_), 0, rows_ - 1);
    const int r1 = std::clamp(static_cast<int>((b.maxLat - box_.minLat) / cell_), 0, rows_ - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) cells_[static_cast<std::size_t>(r * columns_ + c)].push_back(item);
    // One mark per item number, grown to the highest number inserted, so that query() can index it
    // without a check.
    if (static_cast<std::size_t>(item) >= seen_.size()) seen_.resize(static_cast<std::size_t>(item) + 1, 0);
}

// Visits each item of the touched cells once, in cell order. The match is by cell, so an item may
// lie near the box without meeting it. Marks are written even though the method is const: two
// threads must not query the same grid at once, and visit must not query it again. Use items()
// where that is needed.
void SpatialGrid::query(const GeoBox& b, const std::function<void(int)>& visit) const {
    if (cells_.empty() || !b.intersects(box_)) return;
    // A new stamp makes all old marks stale without clearing them. When the counter wraps to 0 the
    // marks are wiped and counting restarts at 1, since 0 is the value of an item not yet seen and
    // old stamps would come round again.
    if (++stamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        stamp_ = 1;
    }
    const int c0 = std::clamp(static_cast<int>((b.minLon - box_.minLon) / cell_), 0, columns_ - 1);
    const int c1 = std::clamp(static_cast<int>((b.maxLon - box_.minLon) / cell_), 0, columns_ - 1);
    const int r0 = std::clamp(static_cast<int>((b.minLat - box_.minLat) / cell_), 0, rows_ - 1);
    const int r1 = std::clamp(static_cast<int>((b.maxLat - box_.minLat) / cell_), 0, rows_ - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            for (int item : cells_[static_cast<std::size_t>(r * columns_ + c)]) {
                auto& mark = seen_[static_cast<std::size_t>(item)];
                if (mark == stamp_) continue;
                mark = stamp_;
                visit(item);
            }
}

// Finds the same items as query() but writes no member, so several threads may call it together
// while nobody inserts. The result is in ascending order, which in the area grid puts water before
// parks.
std::vector<int> SpatialGrid::items(const GeoBox& b) const {
    std::vector<int> out;
    if (cells_.empty() || !b.intersects(box_)) return out;
    const int c0 = std::clamp(static_cast<int>((b.minLon - box_.minLon) / cell_), 0, columns_ - 1);
    const int c1 = std::clamp(static_cast<int>((b.maxLon - box_.minLon) / cell_), 0, columns_ - 1);
    const int r0 = std::clamp(static_cast<int>((b.minLat - box_.minLat) / cell_), 0, rows_ - 1);
    const int r1 = std::clamp(static_cast<int>((b.maxLat - box_.minLat) / cell_), 0, rows_ - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const auto& cell = cells_[static_cast<std::size_t>(r * columns_ + c)];
            out.insert(out.end(), cell.begin(), cell.end());
        }
    // unique() only drops neighbours that are equal, so the sort has to come first: 5, 2, 5
    // becomes 2, 5, 5 and then 2, 5.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

MapWorld::MapWorld() = default;
MapWorld::~MapWorld() = default;

// Opens the world on first use and hands out the same one until setWorldPath() is called. A path
// set there wins over the file in the bundle.
std::shared_ptr<MapWorld> MapWorld::shared() {
    auto holder = worldHolder();
    if (!holder->world) {
        std::string path = holder->path;
        if (path.empty()) {
            if (auto found = NSBundle::mainBundle()->pathForResource("world", "sqlite", "map")) path = *found;
        }
        holder->world = open(path);
    }
    return holder->world;
}

// The result is never null. If the file cannot be opened, the problem is logged and a world
// without cities or roads is returned, on which lookups find nothing.
std::shared_ptr<MapWorld> MapWorld::open(const std::string& path) {
    auto world = std::make_shared<MapWorld>();
    world->path_ = path;
    if (!path.empty()) world->db_ = SQLiteDatabase::open(path, SQLiteOpenReadOnly, 1.0);
    if (!world->db_) {
        platform::logProblem("map: the world file cannot be read (" + (path.empty() ? std::string("none") : path) + ")");
        return world;
    }
    world->loadCatalogue();
    return world;
}

// Drops the current world even if the path is unchanged, so the next shared() reads the file
// afresh. Code still holding the old world keeps it alive, along with the pointers it got from it.
void setWorldPath(const std::string& path) {
    auto holder = worldHolder();
    holder->path = path;
    holder->world.reset();
}

std::string worldPath() { return worldHolder()->path; }

void MapWorld::loadCatalogue() {
    eachRow(*db_,
            "SELECT id, kelo_id, name, short_name, province, lat, lon, radius_m, detailed FROM cities ORDER BY id", {},
            [&](const SQLiteStatement& s) {
                WorldCity c;
                c.id = s.columnInt(0);
                c.keloId = s.columnInt(1);
                c.name = s.columnText(2);
                c.shortName = s.columnText(3);
                c.province = s.columnText(4);
                c.centre = microPoint(s, 5);
                c.radiusM = static_cast<double>(s.columnInt64(7));
                c.detailed = s.columnInt(8) != 0;
                // A degree of longitude covers less ground away from the equator, so the same
                // radius needs its own number of degrees in each direction. The box encloses the
                // city's circle; cityAt() uses it as a quick first test.
                const double dLat = c.radiusM / kMetresPerDegreeLat, dLon = c.radiusM / metresPerDegreeLon(c.centre.lat);
                c.box = {c.centre.lat - dLat, c.centre.lon - dLon, c.centre.lat + dLat, c.centre.lon + dLon};
                // The size before the push is the position the city is about to take.
                cityIndex_[c.id] = cities_.size();
                cities_.push_back(std::move(c));
            });
    // Lets road() tell which city to load for an id without loading any of them.
    eachRow(*db_, "SELECT id, city_id FROM roads", {},
            [&](const SQLiteStatement& s) { roadCity_[s.columnInt64(0)] = s.columnInt(1); });
    // City 0 stands for no single city: its roads are loaded at once and kept outside the per-city
    // data.
    expressways_ = loadRoads(0);
}

const WorldCity* MapWorld::city(int id) const {
    auto it = cityIndex_.find(id);
    return it == cityIndex_.end() ? nullptr : &cities_[it->second];
}

const WorldCity* MapWorld::cityNamed(const std::string& name) const {
    // Without this an empty name would match a city whose short name is empty.
    if (name.empty()) return nullptr;
    for (const auto& c : cities_)
        if (c.shortName == name || c.name == name) return &c;
    return nullptr;
}

// Circles of neighbouring cities can overlap, so the nearest centre wins; at equal distance the
// city with the lower id stays. Null means the point is in no city's circle.
const WorldCity* MapWorld::cityAt(GeoPoint p) const {
    const WorldCity* best = nullptr;
    double bestD = 0;
    for (const auto& c : cities_) {
        if (!c.box.contains(p)) continue;
        const double d = groundDistance(p, c.centre);
        if (d > c.radiusM) continue;
        if (!best || d < bestD) {
            best = &c;
            bestD = d;
        }
    }
    return best;
}

// The left join keeps roads that have no house numbers; for those the numbering fields keep their
// defaults.
std::vector<WorldRoad> MapWorld::loadRoads(int cityId) {
    std::vector<WorldRoad> roads;
    eachRow(*db_,
            "SELECT r.id, r.name, r.class, r.oneway, r.panorama, r.points, h.interval_m, h.first_left, h.first_right "
            "FROM roads r LEFT JOIN house_numbers h ON h.road_id = r.id WHERE r.city_id = ? ORDER BY r.id",
            {Value(cityId)}, [&](const SQLiteStatement& s) {
                WorldRoad r;
                r.id = s.columnInt64(0);
                r.cityId = cityId;
                r.name = s.columnText(1);
                r.cls = s.columnInt(2);
                r.oneway = s.columnInt(3) != 0;
                r.panorama = s.columnInt(4) != 0;
                r.points = decodeWorldPoints(s.columnBlob(5));
                // Leaves out this row only. A road needs at least one segment, and its id still
                // stands in roadCity_, so road() returns null for it.
                if (r.points.size() < 2) return;
                r.projected = projectAll(r.points);
                r.box = boxOf(r.points);
                // along[k] is the distance in metres from the start of the road to point k, one
                // entry per point: segments of 30 m and 50 m give 0, 30, 80.
                r.along.push_back(0);
                for (std::size_t k = 1; k < r.points.size(); ++k)
                    r.along.push_back(r.along.back() + groundDistance(r.points[k - 1], r.points[k]));
                if (!s.columnIsNull(6)) {
                    r.houseInterval = s.columnInt(6);
                    r.firstLeft = s.columnInt(7);
                    r.firstRight = s.columnInt(8);
                }
                roads.push_back(std::move(r));
            });
    return roads;
}

// The order matters: the rows are read first, then the box is widened by them, then the grids are
// built with that box, and only then are items inserted, because build() empties the cells.
std::unique_ptr<CityData> MapWorld::loadCity(int cityId) {
    auto data = std::make_unique<CityData>();
    data->cityId = cityId;
    const WorldCity* c = city(cityId);
    GeoBox box = c ? c->box : GeoBox{};
    eachRow(*db_, "SELECT id, name, lat, lon FROM districts WHERE city_id = ? ORDER BY id", {Value(cityId)},
            [&](const SQLiteStatement& s) {
                data->districts.push_back({s.columnInt64(0), cityId, s.columnText(1), microPoint(s, 2)});
            });
    data->roads = loadRoads(cityId);
    eachRow(*db_, "SELECT id, kind, name, polygon FROM water WHERE city_id = ? ORDER BY id", {Value(cityId)},
            [&](const SQLiteStatement& s) {
                data->water.push_back(readArea(s, cityId, s.columnText(1), s.columnText(2), 3));
            });
    eachRow(*db_, "SELECT id, name, polygon FROM parks WHERE city_id = ? ORDER BY id", {Value(cityId)},
            [&](const SQLiteStatement& s) { data->parks.push_back(readArea(s, cityId, "park", s.columnText(1), 2)); });
    eachRow(*db_, "SELECT id, polygon FROM blocks WHERE city_id = ? ORDER BY id", {Value(cityId)},
            [&](const SQLiteStatement& s) { data->blocks.push_back(readArea(s, cityId, "block", {}, 1)); });
    eachRow(*db_,
            "SELECT id, uid, name, category, address, lat, lon, district_id, road_id, house_number, landmark FROM places "
            "WHERE city_id = ? ORDER BY id",
            {Value(cityId)}, [&](const SQLiteStatement& s) {
                WorldPlace p;
                p.id = s.columnInt64(0);
                p.uid = s.columnText(1);
                p.name = s.columnText(2);
                p.category = s.columnText(3);
                p.address = s.columnText(4);
                p.at = microPoint(s, 5);
                p.projected = project(p.at);
                p.cityId = cityId;
                p.districtId = s.columnInt64(7);
                p.roadId = s.columnInt64(8);
                p.houseNumber = s.columnInt(9);
                p.landmark = s.columnInt(10) != 0;
                data->places.push_back(std::move(p));
            });
    // The grids cover the city and whatever of it lies beyond its radius.
    auto merge = [&box](const GeoBox& b) {
        if (b.empty()) return;
        // Two opposite corners are enough to take in a whole box.
        box.add({b.minLat, b.minLon});
        box.add({b.maxLat, b.maxLon});
    };
    for (const auto& r : data->roads) merge(r.box);
    for (const auto& w : data->water) merge(w.box);
    // In degrees; along a meridian a cell is about 445 m high.
    constexpr double kCell = 0.004;
    data->roadGrid.build(box, kCell);
    data->placeGrid.build(box, kCell);
    data->blockGrid.build(box, kCell);
    data->areaGrid.build(box, kCell);
    for (std::size_t i = 0; i < data->roads.size(); ++i) {
        // Maps the road's id to its position in roads, the same number the grid holds.
        data->roadIndex[data->roads[i].id] = static_cast<int>(i);
        // Long roads go in by segment so that a query meets only the cells they cross.
        const auto& r = data->roads[i];
        for (std::size_t k = 0; k + 1 < r.points.size(); ++k) {
            GeoBox seg;
            seg.add(r.points[k]);
            seg.add(r.points[k + 1]);
            data->roadGrid.insert(static_cast<int>(i), seg);
        }
    }
    for (std::size_t i = 0; i < data->places.size(); ++i) {
        GeoBox b;
        b.add(data->places[i].at);
        data->placeGrid.insert(static_cast<int>(i), b);
    }
    for (std::size_t i = 0; i < data->blocks.size(); ++i) data->blockGrid.insert(static_cast<int>(i), data->blocks[i].box);
    // Water and parks share one grid and are told apart by number: water keeps its own index and
    // parks follow after it. With 3 water areas, item 2 is the last water and item 3 is parks[0].
    // Readers must subtract water.size() to get the park.
    for (std::size_t i = 0; i < data->water.size(); ++i) data->areaGrid.insert(static_cast<int>(i), data->water[i].box);
    for (std::size_t i = 0; i < data->parks.size(); ++i)
        data->areaGrid.insert(static_cast<int>(data->water.size() + i), data->parks[i].box);
    return data;
}

// The first call for a city reads it from the database and changes loaded_; later calls return the
// same object. Load a city before other threads ask for it, as the tile drawing does. The pointer
// belongs to this world. Null without a database or for an unknown city.
const CityData* MapWorld::cityData(int cityId) {
    if (!db_ || !city(cityId)) return nullptr;
    auto it = loaded_.find(cityId);
    if (it == loaded_.end()) it = loaded_.emplace(cityId, loadCity(cityId)).first;
    return it->second.get();
}

// May load the road's whole city on the way, so the first call for a city can be slow.
const WorldRoad* MapWorld::road(long id) {
    auto it = roadCity_.find(id);
    if (it == roadCity_.end()) return nullptr;
    if (it->second == 0) {
        for (const auto& r : expressways_)
            if (r.id == id) return &r;
        return nullptr;
    }
    const CityData* data = cityData(it->second);
    if (!data) return nullptr;
    auto at = data->roadIndex.find(id);
    return at == data->roadIndex.end() ? nullptr : &data->roads[static_cast<std::size_t>(at->second)];
}

// Measures every district of the given city; null only if it has none. The pointer points into
// data and lives as long as that does.
const WorldDistrict* MapWorld::nearestDistrict(const CityData& data, GeoPoint p) const {
    const WorldDistrict* best = nullptr;
    double bestD = 0;
    for (const auto& d : data.districts) {
        const double dist = groundDistance(p, d.at);
        if (!best || dist < bestD) {
            best = &d;
            bestD = dist;
        }
    }
    return best;
}

const RoadGraph& MapWorld::graph() {
    if (graph_) return *graph_;
    // Set before the database check, so a world without a database gets an empty graph, also kept
    // for later calls.
    graph_ = std::make_unique<RoadGraph>();
    if (!db_) return *graph_;
    auto& g = *graph_;
    std::map<long, int> nodeIndex;
    eachRow(*db_, "SELECT id, city_id, lat, lon FROM nodes ORDER BY id", {}, [&](const SQLiteStatement& s) {
        // Node ids from the file are replaced by positions in nodes, which is what edges and out
        // use.
        nodeIndex[s.columnInt64(0)] = static_cast<int>(g.nodes.size());
        g.nodes.push_back(microPoint(s, 2));
        g.nodeCity.push_back(s.columnInt(1));
    });
    // Needs the final number of nodes, so it comes between the two queries; the edges below index
    // it directly.
    g.out.assign(g.nodes.size(), {});
    eachRow(*db_,
            "SELECT e.road_id, e.from_node, e.to_node, e.first_point, e.last_point, e.length_dm, e.oneway, r.class "
            "FROM edges e JOIN roads r ON r.id = e.road_id ORDER BY e.id",
            {}, [&](const SQLiteStatement& s) {
                auto from = nodeIndex.find(s.columnInt64(1));
                auto to = nodeIndex.find(s.columnInt64(2));
                // An edge with an unknown end is left out, since it would have no position to
                // refer to.
                if (from == nodeIndex.end() || to == nodeIndex.end()) return;
                GraphEdge e;
                e.roadId = s.columnInt64(0);
                e.from = from->second;
                e.to = to->second;
                e.firstPoint = s.columnInt(3);
                e.lastPoint = s.columnInt(4);
                e.metres = static_cast<double>(s.columnInt64(5)) / 10.0;
                e.oneway = s.columnInt(6) != 0;
                // Dividing km/h by 3.6 gives metres per second. A length of 5000 dm is 500 m; on a
                // class 4 road at 25 km/h that takes 72 seconds.
                e.seconds = e.metres / (roadSpeedKmh(s.columnInt(7)) / 3.6);
                const int index = static_cast<int>(g.edges.size());
                g.edges.push_back(e);
                // An edge is stored once and listed at the nodes it can be left from. The flag is
                // true when it is travelled from its from node and false for the way back, which
                // one-way edges do not get.
                g.out[static_cast<std::size_t>(e.from)].push_back({index, true});
                if (!e.oneway) g.out[static_cast<std::size_t>(e.to)].push_back({index, false});
                g.edgesOfRoad[e.roadId].push_back(index);
            });
    return g;
}

}  // namespace platform::map
