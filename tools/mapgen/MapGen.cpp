/*
 * Builds a synthetic map world from two JSON files, a city list and a vocabulary with a seed, and
 * writes it to a SQLite database. generate() parses both, then lays out each city as a full street
 * grid or as a small skeleton of six roads, joins the cities by expressways, adds outer roads and
 * hands the result to mgWrite. The builders append to one shared MgWorld, where a row's id is its
 * position plus one, so the order of the steps decides the ids. Random draws come from generators
 * seeded by the input, so an added, removed or reordered draw changes whatever that generator
 * makes afterwards. Failures travel as exceptions and end up in the result's error text.
 */
#include "tools/mapgen/MapGen.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/services/map/WorldSchema.h"

namespace mapgen {
namespace {

using Json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Deterministic numbers

struct MgRng {
    // The whole state is this one counter, so copying the struct forks the sequence: both copies
    // then return the same numbers. That is why MgPlaceMaker holds its generator by reference.
    std::uint64_t state;
    explicit MgRng(std::uint64_t seed) : state(seed) {}
    // SplitMix64: the counter moves on by a fixed odd step and the result is a scrambled copy of
    // it. Unsigned arithmetic wraps, so overflow is part of the method, and any seed works, zero
    // included.
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // [0, 1) with 53 bits.
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    // One draw per call, from lo up to but not including hi apart from rounding. range(150, 250)
    // with unit() at 0.25 gives 175.
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // A bound of zero or less returns 0 without drawing, so such a call leaves the sequence where
    // it was. Otherwise the result lies in 0..n-1.
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(double p) { return unit() < p; }
    // Fisher-Yates from the back: slot i - 1 swaps with a random slot at or before it.
    // std::shuffle leaves its use of the generator to the library, so it could order the same seed
    // differently elsewhere. A list of n entries costs n - 1 draws; empty and single-entry lists
    // cost none.
    template <class T>
    void shuffle(std::vector<T>& v) {
        for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[static_cast<std::size_t>(below(static_cast<int>(i)))]);
    }
};

// cos by a fixed series: the same digits everywhere (|x| <= pi / 2).
double mgCos(double x) {
    // Taylor series, each term made from the one before. For k = 1 the factor is -x2 / (1 * 2),
    // for k = 2 it is -x2 / (3 * 4), which gives x^4 / 24. Fourteen terms leave an error far below
    // double precision within the stated range; larger angles would need reducing first.
    const double x2 = x * x;
    double term = 1, sum = 1;
    for (int k = 1; k <= 14; ++k) {
        term *= -x2 / static_cast<double>((2 * k - 1) * (2 * k));
        sum += term;
    }
    return sum;
}

constexpr double kMgPi = 3.14159265358979323846;
// Both lengths are shared by MgFrame and mgMicroDistance, so metres turned into degrees and
// measured back agree closely. Changing one moves every generated coordinate.
constexpr double kMgMetresPerDegreeLat = 110574.0;
constexpr double kMgMetresPerDegreeLonAtEquator = 111320.0;

// Rounds to the nearest millionth of a degree instead of truncating, so negative and positive
// values behave alike. 180 degrees becomes 180000000, well inside 32 bits.
std::int32_t mgMicro(double degrees) { return static_cast<std::int32_t>(std::llround(degrees * 1e6)); }

// A city's local plane: metres east (x) and north (y) of its centre.
struct MgFrame {
    // mLon is the length of one degree of longitude at the centre's latitude and is used for the
    // whole plane. At latitude 60 the cosine is 0.5, so mLon is 55660. The default of 1 only fills
    // a frame that is assigned later.
    double lat0 = 0, lon0 = 0, mLon = 1;
    MgFrame() = default;
    MgFrame(double lat, double lon) : lat0(lat), lon0(lon), mLon(kMgMetresPerDegreeLonAtEquator * mgCos(lat * kMgPi / 180.0)) {}
    // The offset is scaled to degrees before the centre is added: y = 1105.74 is 0.01 degrees, or
    // 10000 micro-degrees north. The unused x keeps the signature the same as lon's.
    std::int32_t lat(double /*x*/, double y) const { return mgMicro(lat0 + y / kMgMetresPerDegreeLat); }
    std::int32_t lon(double x, double /*y*/) const { return mgMicro(lon0 + x / mLon); }
};

// Metres in one city's plane. Points of two cities can't be compared directly, because each has
// its own origin; convert through the frame and use mgMicroDistance instead.
struct MgPoint {
    double x = 0, y = 0;
};

double mgDistance(MgPoint a, MgPoint b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }

// Distance in metres between two micro-degree points (equirectangular at their mean latitude).
double mgMicroDistance(std::int32_t lat1, std::int32_t lon1, std::int32_t lat2, std::int32_t lon2) {
    // The factor halves the sum and turns micro-degrees into degrees in one go: 30000000 and
    // 32000000 give 31.
    const double midLat = (static_cast<double>(lat1) + lat2) * 0.5e-6;
    const double dy = (static_cast<double>(lat2) - lat1) * 1e-6 * kMgMetresPerDegreeLat;
    const double dx = (static_cast<double>(lon2) - lon1) * 1e-6 * kMgMetresPerDegreeLonAtEquator * mgCos(midLat * kMgPi / 180.0);
    return std::sqrt(dx * dx + dy * dy);
}

// Projection of p on segment ab: (distance, fraction along ab, side: > 0 left of a->b).
struct MgProjection {
    // t is clamped to 0..1, so distance is measured to the segment and not to the endless line.
    // Only the sign of side is meaningful here; its size grows with the segment's length.
    double distance = 0, t = 0, side = 0;
};
// Drops p onto the segment by a dot product. With a = (0, 0), b = (10, 0) and p = (3, 4), t is
// 0.3, the distance 4 and side 40, so p is on the left. Side uses the unclamped p, so it still
// tells the two sides apart beyond the ends.
MgProjection mgProject(MgPoint p, MgPoint a, MgPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // A segment of no length would divide by zero. It gets t = 0 instead, so the distance is taken
    // to a and side comes out as 0, which callers treat as the right.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const MgPoint q{a.x + t * dx, a.y + t * dy};
    return {mgDistance(p, q), t, dx * (p.y - a.y) - dy * (p.x - a.x)};
}

// ---------------------------------------------------------------------------------------------
// Rows of the world

struct MgLatLon {
    // Micro-degrees, as stored in the database, in contrast to the metres of MgPoint.
    std::int32_t lat = 0, lon = 0;
};

// id is the map's city id from "baidu_city_id" and keloId the list's own "id"; other rows refer to
// id. detailed is 0 or 1 and chooses the builder. The min and max fields are the box that reaches
// radiusM from the centre each way.
struct CityRow {
    int id = 0, keloId = 0, detailed = 0, radiusM = 0;
    std::string name, shortName, province;
    std::int32_t lat = 0, lon = 0, minLat = 0, minLon = 0, maxLat = 0, maxLon = 0;
};
struct DistrictRow {
    long id = 0;
    int cityId = 0;
    std::string name;
    std::int32_t lat = 0, lon = 0;
};
// cls runs from 0 for expressways through 1 for the ring and 2 for arterials down to 4 for minor
// streets. Expressways carry cityId 0, which buildOuterRoads relies on to tell them from a city's
// own roads.
struct RoadRow {
    long id = 0;
    int cityId = 0, cls = 0, oneway = 0, panorama = 0;
    std::string name;
    std::vector<MgLatLon> points;
};
struct NodeRow {
    long id = 0;
    int cityId = 0;
    std::int32_t lat = 0, lon = 0;
};
// firstPoint and lastPoint are indexes into the road's points, so an edge can span a single step
// or the whole shape. lengthDm is in decimetres. With oneway set, travel goes from fromNode to
// toNode.
struct EdgeRow {
    long id = 0, roadId = 0, fromNode = 0, toNode = 0;
    int firstPoint = 0, lastPoint = 0, oneway = 0;
    long lengthDm = 0;
};
// Shared by water, parks and blocks. mgWrite stores kind for water only, where it separates rivers
// from lakes, and blocks leave name empty.
struct AreaRow {
    long id = 0;
    int cityId = 0;
    std::string kind, name;
    std::vector<MgLatLon> polygon;
};
// districtId and roadId are row ids within the same world, and address is the text built from the
// district, the road and the house number. landmark is 0 or 1.
struct PlaceRow {
    long id = 0;
    std::string uid;
    int cityId = 0;
    std::string name, category, address;
    std::int32_t lat = 0, lon = 0;
    long districtId = 0, roadId = 0;
    int houseNumber = 0, landmark = 0;
};

// Rows may only be appended: ids are positions plus one, and later steps look rows up as nodes[id
// - 1], roads[id - 1] and districts[id - 1]. Removing or sorting rows would make those lookups hit
// the wrong row.
struct MgWorld {
    std::vector<CityRow> cities;
    std::vector<DistrictRow> districts;
    std::vector<RoadRow> roads;
    std::vector<NodeRow> nodes;
    std::vector<EdgeRow> edges;
    std::vector<AreaRow> water, parks, blocks;
    std::vector<PlaceRow> places;
    std::set<std::string> uids;
    std::uint64_t seed = 0;
    long nextPlaceSerial = 0;

    // The id is computed from the size before the push, so the first node gets 1 and 0 stays free
    // to mean none. A push may move the vector's storage, so references into nodes don't survive
    // this call.
    long addNode(int cityId, std::int32_t lat, std::int32_t lon) {
        nodes.push_back({static_cast<long>(nodes.size()) + 1, cityId, lat, lon});
        return nodes.back().id;
    }
    std::string newUid(int cityId) {
        for (;;) {
            // Each try seeds a fresh generator from the world's seed, the city and a serial that
            // counts over all cities, so the uid takes no draw from the city's own sequence.
            // Serials past 24 bits overlap the city bits, but the set below catches a repeat and
            // the loop moves on to the next serial.
            MgRng r(seed ^ (static_cast<std::uint64_t>(cityId) << 24) ^ static_cast<std::uint64_t>(++nextPlaceSerial));
            // Sixteen hex digits and the terminator need 17 bytes.
            char text[24];
            std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(r.next()));
            if (uids.insert(text).second) return text;
        }
    }
};

// House numbers: every 20 m along a road, odd on the left of its drawing direction, even on
// the right.
constexpr int kMgHouseInterval = 20;
// The cast drops the fraction, so the step counts whole intervals passed. 45 m along gives step 2,
// hence number 5 on the left and 6 on the right; at 0 m the numbers are 1 and 2. The offset must
// not be negative, which holds for callers because they add a clamped share of a length to a
// running sum.
int mgHouseNumber(double offsetAlong, bool left) {
    const int step = static_cast<int>(offsetAlong / kMgHouseInterval);
    return 2 * step + (left ? 1 : 2);
}

// ---------------------------------------------------------------------------------------------
// Input

struct MgCategory {
    std::string category;
    // Relative share, not a percentage: pickName divides by the sum of all weights in effect.
    int weight = 1;
    // An empty list marks the category whose places are named as bank branches by pickName.
    std::vector<std::string> suffixes;
};

// The offsets are metres east and north of whichever city is being built. The name may contain
// "%s", which buildLightCity replaces with the city's short name.
struct MgLandmark {
    std::string name, category;
    double dx = 0, dy = 0;
};

struct MgInput {
    std::uint64_t seed = 0;
    std::map<std::string, Json> detailed;  // city short name -> its block
    std::map<std::string, std::string> provinceNames;
    std::vector<std::string> streetStems, ringNames, districtNames, placeStems, banks;
    // Keyed by road class. nameLines looks suffixes up with at(), so classes 2, 3 and 4 must each
    // have an entry, and a non-empty one, whenever a detailed city is built.
    std::map<int, std::vector<std::string>> streetSuffixes;
    std::vector<MgCategory> categories;
    std::vector<MgLandmark> lightLandmarks;
};

// Throws when an entry isn't a string; the exception reaches generate() and becomes its error
// text.
std::vector<std::string> mgStrings(const Json& j) {
    std::vector<std::string> out;
    for (const auto& s : j) out.push_back(s.get<std::string>());
    return out;
}

// Binary mode hands the bytes over unchanged, without newline translation. A file that can't be
// opened throws with its path.
std::string mgReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the first occurrence only, and returns the text as it came when there is none.
std::string mgReplace(std::string text, const std::string& what, const std::string& with) {
    if (auto at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Shared place making

struct MgRoadRef {
    // The default of id 0 and an empty name is what a search returns when it met no road.
    long roadId = 0;
    std::string roadName;
    int houseNumber = 0;
};

// Makes place rows for one city and remembers the names used there, so uniqueness holds per maker
// and not across the world. It keeps references to the world, the input and the caller's
// generator, so these must outlive it, and its draws advance the caller's sequence.
class MgPlaceMaker {
public:
    MgPlaceMaker(MgWorld& world, const MgInput& input, int cityId, MgRng& rng)
        : world_(world), input_(input), cityId_(cityId), rng_(rng) {}

    bool taken(const std::string& name) const { return names_.count(name) > 0; }
    void reserve(const std::string& name) { names_.insert(name); }

    // Records the name but doesn't refuse one that is already in use; callers check taken() or use
    // pickName beforehand. The uid and the row id are assigned here, so the order of calls fixes
    // both.
    void add(const std::string& name, const std::string& category, MgLatLon at, long districtId,
             const std::string& districtName, const MgRoadRef& road, bool landmark) {
        names_.insert(name);
        PlaceRow p;
        p.id = static_cast<long>(world_.places.size()) + 1;
        p.uid = world_.newUid(cityId_);
        p.cityId = cityId_;
        p.name = name;
        p.category = category;
        p.address = districtName + road.roadName + std::to_string(road.houseNumber) + "号";
        p.lat = at.lat;
        p.lon = at.lon;
        p.districtId = districtId;
        p.roadId = road.roadId;
        p.houseNumber = road.houseNumber;
        p.landmark = landmark ? 1 : 0;
        world_.places.push_back(std::move(p));
    }

    // A name for a new place of a weighted category on the given road, unique in the city;
    // empty when every try was taken.
    std::pair<std::string, std::string> pickName(const std::string& roadName) {
        // Weighted choice: a roll below the total walks the list and subtracts each weight it
        // passes. With weights 5, 3 and 2, a roll of 6 passes the first, becomes 1 and stops at
        // the second.
        int total = 0;
        for (const auto& c : input_.categories) total += c.weight;
        int roll = rng_.below(total);
        // Stays in force when no entry matches, as when all weights are 0 and the roll is 0.
        const MgCategory* cat = &input_.categories.front();
        for (const auto& c : input_.categories) {
            if (roll < c.weight) {
                cat = &c;
                break;
            }
            roll -= c.weight;
        }
        // The category is settled before the tries, so a crowded vocabulary leads to fewer places
        // and not to a shifted mix. The returned name isn't reserved until add() is called with
        // it.
        for (int attempt = 0; attempt < 6; ++attempt) {
            std::string name;
            if (cat->suffixes.empty()) {
                const auto& bank = input_.banks[static_cast<std::size_t>(rng_.below(static_cast<int>(input_.banks.size())))];
                const auto& stem = input_.placeStems[static_cast<std::size_t>(rng_.below(static_cast<int>(input_.placeStems.size())))];
                // Three tries with a random stem, then three with the road's name. The stem is
                // drawn in either case, so each try costs the same two draws.
                name = bank + (attempt < 3 ? stem : roadName) + "支行";
            } else {
                const auto& suffix = cat->suffixes[static_cast<std::size_t>(rng_.below(static_cast<int>(cat->suffixes.size())))];
                // Tries alternate between stem and road name, starting with a stem. An odd try
                // draws only a suffix, an even one a suffix and a stem.
                if (attempt % 2 == 1) {
                    name = roadName + suffix;
                } else {
                    const auto& stem =
                        input_.placeStems[static_cast<std::size_t>(rng_.below(static_cast<int>(input_.placeStems.size())))];
                    name = stem + suffix;
                }
            }
            if (!taken(name)) return {name, cat->category};
        }
        // Six failed tries give two empty strings. emitPlaces tests for that and leaves the
        // frontage empty.
        return {};
    }

private:
    MgWorld& world_;
    const MgInput& input_;
    int cityId_;
    MgRng& rng_;
    std::set<std::string> names_;
};

// Keeps the order of the points and doesn't repeat the first at the end, so readers have to close
// the outline themselves.
std::vector<MgLatLon> mgPolygon(const MgFrame& frame, const std::vector<MgPoint>& pts) {
    std::vector<MgLatLon> out;
    out.reserve(pts.size());
    for (const auto& p : pts) out.push_back({frame.lat(p.x, p.y), frame.lon(p.x, p.y)});
    return out;
}

// ---------------------------------------------------------------------------------------------
// A detailed city: a perturbed grid of streets with arterials every fifth line, a ring, a river
// with bridges, parks and lakes, blocks, districts and places on the block frontages.

class MgDetailedCity {
public:
    // The city id is mixed into the seed, so a city's layout doesn't shift when others are added
    // to the list, though its row ids do. The city and its config are held by reference, so the
    // world's city list must not grow while this object is alive.
    MgDetailedCity(MgWorld& world, const MgInput& input, const CityRow& city, const Json& config)
        : world_(world), input_(input), city_(city), config_(config),
          rng_(input.seed ^ (static_cast<std::uint64_t>(city.id) * 0x9E3779B97F4A7C15ull)),
          frame_(city.lat * 1e-6, city.lon * 1e-6) {}

    // Each step reads what earlier ones left. Names need line classes, parks need the river, and
    // one-way streets are checked on the network that survived the cuts. Edges copy node ids, so
    // nodes come before roads, and places need the roads, the areas' frontage cells and the
    // districts. The steps also share one generator, so even a harmless swap changes the city.
    void build() {
        half_ = config_.at("half_size_m").get<double>();
        layGrid();
        nameLines();
        makeRiver();
        makeParks();
        dropStreets();
        keepLargestComponent();
        makeOneWays();
        makeDistricts();
        emitNodes();
        emitRoads();
        emitAreas();
        emitPlaces();
    }

    // Every alive node with its id, for the expressways: (id, x, y, on an arterial).
    struct Attach {
        long id;
        MgPoint at;
        bool arterial;
    };
    // Call after build(): node ids are 0 until emitNodes has run. A node counts as arterial when
    // either line through it has class 2; ring membership isn't considered, since it belongs to
    // edges and not to lines.
    std::vector<Attach> attachPoints() const {
        std::vector<Attach> out;
        for (int i = 0; i < nx_; ++i)
            for (int j = 0; j < ny_; ++j) {
                const auto& n = node(i, j);
                if (!n.alive) continue;
                const bool arterial = lineClassV(i) <= 2 || lineClassH(j) <= 2;
                out.push_back({n.id, {n.x, n.y}, arterial});
            }
        return out;
    }
    const MgFrame& frame() const { return frame_; }
    double halfSize() const { return half_; }

private:
    // A dead node takes its edges with it, because edgeAlive checks both ends. id stays 0 for
    // nodes that never reach the world.
    struct GridNode {
        double x = 0, y = 0;
        bool alive = true;
        long id = 0;
    };
    // cls is the line's own class, 2 to 4; ring stretches override it in edgeClass. reverse means
    // something only while oneway is set.
    struct Line {
        std::string name;
        int cls = 4;
        bool oneway = false;
        bool reverse = false;
    };
    // An edge of the grid: horizontal from (i, j) to (i + 1, j) or vertical to (i, j + 1).
    struct EdgeKey {
        // The ordering makes this a map key. It also fixes the order in which nearestRoad walks
        // edges, so equally near roads resolve the same way on each run.
        int i, j;
        bool vertical;
        bool operator<(const EdgeKey& o) const { return std::tie(i, j, vertical) < std::tie(o.i, o.j, o.vertical); }
    };

    // Nodes lie column by column: with ny_ = 50, node (2, 3) is entry 103. Both edge tables and
    // parkCell_ use the same index, so one number addresses a node, the two edges that start there
    // and the cell northeast of it.
    GridNode& node(int i, int j) { return nodes_[static_cast<std::size_t>(i * ny_ + j)]; }
    const GridNode& node(int i, int j) const { return nodes_[static_cast<std::size_t>(i * ny_ + j)]; }
    // The flags are char because std::vector<bool> has no real elements to return a reference to.
    char& hAlive(int i, int j) { return hAlive_[static_cast<std::size_t>(i * ny_ + j)]; }
    char& vAlive(int i, int j) { return vAlive_[static_cast<std::size_t>(i * ny_ + j)]; }
    // The flag is tested first on purpose. In the last column and row it was cleared by layGrid,
    // so the test ends before the neighbour outside the grid is read.
    bool edgeAlive(const EdgeKey& e) {
        if (e.vertical) return vAlive(e.i, e.j) && node(e.i, e.j).alive && node(e.i, e.j + 1).alive;
        return hAlive(e.i, e.j) && node(e.i, e.j).alive && node(e.i + 1, e.j).alive;
    }
    int lineClassV(int i) const { return vLines_[static_cast<std::size_t>(i)].cls; }
    int lineClassH(int j) const { return hLines_[static_cast<std::size_t>(j)].cls; }
    // An edge is named by its lower end, so the range excludes the upper ring line. With ring
    // lines at j = 3 and 8, the edges 3 to 7 belong and edge 8 would already lead outwards.
    bool ringEdge(const EdgeKey& e) const {
        if (e.vertical) return (e.i == ringI0_ || e.i == ringI1_) && e.j >= ringJ0_ && e.j < ringJ1_;
        return (e.j == ringJ0_ || e.j == ringJ1_) && e.i >= ringI0_ && e.i < ringI1_;
    }
    // Ring membership wins over the line's class, so a single line can change class along its way.
    // emitRoads splits it into separate roads there.
    int edgeClass(const EdgeKey& e) const {
        if (ringEdge(e)) return 1;
        return e.vertical ? lineClassV(e.i) : lineClassH(e.j);
    }

    // Starts exactly at -half and stops at the last line that still fits, so the far side may fall
    // short of +half by up to one step. A half size of 5000 gives between 41 and 67 lines.
    static std::vector<double> spacedPositions(MgRng& rng, double half) {
        std::vector<double> xs;
        for (double x = -half; x <= half; x += rng.range(150, 250)) xs.push_back(x);
        return xs;
    }

    void layGrid() {
        xs_ = spacedPositions(rng_, half_);
        ys_ = spacedPositions(rng_, half_);
        nx_ = static_cast<int>(xs_.size());
        ny_ = static_cast<int>(ys_.size());
        nodes_.assign(static_cast<std::size_t>(nx_ * ny_), {});
        for (int i = 0; i < nx_; ++i)
            for (int j = 0; j < ny_; ++j) {
                auto& n = node(i, j);
                // Lines are at least 150 m apart, so a shift of up to 18 m each way leaves
                // neighbours at least 114 m apart and never swaps their order. Cells can therefore
                // count on their corner order.
                n.x = xs_[static_cast<std::size_t>(i)] + rng_.range(-18, 18);
                n.y = ys_[static_cast<std::size_t>(j)] + rng_.range(-18, 18);
            }
        hAlive_.assign(nodes_.size(), 1);
        vAlive_.assign(nodes_.size(), 1);
        // The last column has no edge to the east and the last row none to the north. Clearing
        // these flags is what lets edgeAlive be asked about any node.
        for (int j = 0; j < ny_; ++j) hAlive(nx_ - 1, j) = false;
        for (int i = 0; i < nx_; ++i) vAlive(i, ny_ - 1) = false;
        // Arterials every fifth line, counted from the line nearest the centre.
        auto nearest = [](const std::vector<double>& v, double target) {
            // A strict comparison, so of two equally near lines the lower index wins.
            int best = 0;
            for (int k = 1; k < static_cast<int>(v.size()); ++k)
                if (std::fabs(v[static_cast<std::size_t>(k)] - target) < std::fabs(v[static_cast<std::size_t>(best)] - target)) best = k;
            return best;
        };
        const int ci = nearest(xs_, 0), cj = nearest(ys_, 0);
        vLines_.assign(static_cast<std::size_t>(nx_), {});
        hLines_.assign(static_cast<std::size_t>(ny_), {});
        auto classFor = [](int k, int centre) {
            // The second + 5 keeps the remainder positive for lines before the centre: k - centre
            // = -3 gives -3, then 2, hence class 3. Outwards from the centre the classes repeat as
            // 2, 4, 3, 4, 4.
            const int m = ((k - centre) % 5 + 5) % 5;
            return m == 0 ? 2 : (m == 2 ? 3 : 4);
        };
        for (int i = 0; i < nx_; ++i) vLines_[static_cast<std::size_t>(i)].cls = classFor(i, ci);
        for (int j = 0; j < ny_; ++j) hLines_[static_cast<std::size_t>(j)].cls = classFor(j, cj);
        // The ring lies 3000 m out, or at 60 percent of a smaller city: a half size of 4000 puts
        // it at 2400. It then snaps to the nearest existing lines and isn't laid as a road of its
        // own.
        const double ring = std::min(3000.0, half_ * 0.6);
        ringI0_ = nearest(xs_, -ring);
        ringI1_ = nearest(xs_, ring);
        ringJ0_ = nearest(ys_, -ring);
        ringJ1_ = nearest(ys_, ring);
    }

    void nameLines() {
        std::vector<std::string> stems = input_.streetStems;
        rng_.shuffle(stems);
        static const char* const kOrdinals[] = {"", "一", "二", "三", "四", "五"};
        int k = 0;
        auto name = [&](Line& line) {
            const std::size_t s = stems.size();
            const std::size_t round = static_cast<std::size_t>(k) / s;
            const auto& suffixes = input_.streetSuffixes.at(line.cls);
            const auto& suffix = suffixes[static_cast<std::size_t>(rng_.below(static_cast<int>(suffixes.size())))];
            line.name = stems[static_cast<std::size_t>(k) % s] + kOrdinals[std::min<std::size_t>(round, 5)] + suffix;
            ++k;
        };
        for (auto& l : vLines_) name(l);
        for (auto& l : hLines_) name(l);
        ringName_ = input_.ringNames[static_cast<std::size_t>(rng_.below(static_cast<int>(input_.ringNames.size())))];
    }

    // Height of the river's middle line at x, interpolated between its points and held level
    // beyond both ends. Between (0, 100) and (500, 150), x = 200 gives 120. Without points it
    // returns a height so remote that nothing counts as wet.
    double riverY(double x) const {
        if (riverXs_.empty()) return 1e18;
        if (x <= riverXs_.front()) return riverYs_.front();
        for (std::size_t k = 1; k < riverXs_.size(); ++k) {
            if (x <= riverXs_[k]) {
                const double t = (x - riverXs_[k - 1]) / (riverXs_[k] - riverXs_[k - 1]);
                return riverYs_[k - 1] + t * (riverYs_[k] - riverYs_[k - 1]);
            }
        }
        return riverYs_.back();
    }
    // Compares heights straight north and south and not at right angles to the bank. The river
    // drifts by at most 90 m in 500, so the two differ little. margin widens the strip on both
    // sides.
    bool wet(double x, double y, double margin) const { return std::fabs(y - riverY(x)) < riverWidth_ * 0.5 + margin; }

    void makeRiver() {
        const auto& river = config_.at("river");
        riverName_ = river.at("name").get<std::string>();
        const double base = river.at("y_m").get<double>();
        riverWidth_ = rng_.range(100, 160);
        double y = base;
        // The course runs past the grid on both sides, so each node lies between two river points
        // and the drawn water doesn't stop at the last street.
        for (double x = -half_ - 800; x <= half_ + 800 + 1; x += 500) {
            riverXs_.push_back(x);
            riverYs_.push_back(y);
            // A random walk of at most 90 m per step, held within 300 m of the configured height.
            // The point is stored before the draw, so the river starts exactly at that height.
            y = std::clamp(y + rng_.range(-90, 90), base - 300, base + 300);
        }
        for (int i = 0; i < nx_; ++i)
            for (int j = 0; j < ny_; ++j) {
                auto& n = node(i, j);
                if (!wet(n.x, n.y, 20)) continue;
                // Bridges exist on vertical lines only: arterials, class 3 lines and the two ring
                // lines. Minor lines lose the node and thereby all four edges at it.
                if (lineClassV(i) <= 3 || i == ringI0_ || i == ringI1_) {
                    // A bridge line keeps its node; the streets across it end at the bank.
                    if (i > 0) hAlive(i - 1, j) = false;
                    hAlive(i, j) = false;
                } else {
                    n.alive = false;
                }
            }
        // Edges that cross the water between two dry nodes.
        for (int i = 0; i < nx_; ++i)
            for (int j = 0; j + 1 < ny_; ++j) {
                const auto& a = node(i, j);
                const auto& b = node(i, j + 1);
                // The sign tells which bank a node is on, so different signs at the two ends mean
                // that the edge goes over the water, even when both ends are dry.
                const bool crosses = (a.y - riverY(a.x) > 0) != (b.y - riverY(b.x) > 0);
                if (crosses && !(lineClassV(i) <= 3 || i == ringI0_ || i == ringI1_)) vAlive(i, j) = false;
            }
        for (int i = 0; i + 1 < nx_; ++i)
            for (int j = 0; j < ny_; ++j) {
                const auto& a = node(i, j);
                const auto& b = node(i + 1, j);
                // No exception for any class here: a horizontal edge that changes banks is cut, so
                // a long east-west street breaks up into separate roads where the river drifts
                // across it.
                if ((a.y - riverY(a.x) > 0) != (b.y - riverY(b.x) > 0)) hAlive(i, j) = false;
            }
    }

    // Measures in the city's plane, using the configured offsets, so it works before any place has
    // been made.
    bool nearLandmark(double x, double y, double radius) const {
        for (const auto& l : config_.at("landmarks"))
            if (mgDistance({x, y}, {l.at("dx").get<double>(), l.at("dy").get<double>()}) < radius) return true;
        return false;
    }

    // Looks at the four corner nodes, so i + 1 and j + 1 must be inside the grid. The river must
    // have been laid.
    bool cellDry(int i, int j) const {
        for (int a = 0; a <= 1; ++a)
            for (int b = 0; b <= 1; ++b) {
                const auto& n = node(i + a, j + b);
                if (wet(n.x, n.y, 40)) return false;
            }
        return true;
    }
    MgPoint cellCentre(int i, int j) const {
        double x = 0, y = 0;
        for (int a = 0; a <= 1; ++a)
            for (int b = 0; b <= 1; ++b) {
                x += node(i + a, j + b).x;
                y += node(i + a, j + b).y;
            }
        return {x / 4, y / 4};
    }
    // Corner order is southwest, southeast, northeast, northwest. emitAreas picks corners by index
    // and emitPlaces pairs side s with corners s and s + 1, so the order can't change alone. A
    // corner 100 m from the centre with inset 14 moves 14 m inwards; one closer than the inset
    // moves halfway.
    std::vector<MgPoint> cellQuad(int i, int j, double inset) const {
        const MgPoint c = cellCentre(i, j);
        std::vector<MgPoint> quad;
        const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& k : corners) {
            const auto& n = node(i + k[0], j + k[1]);
            const double d = mgDistance({n.x, n.y}, c);
            const double f = d > inset ? inset / d : 0.5;
            quad.push_back({n.x + (c.x - n.x) * f, n.y + (c.y - n.y) * f});
        }
        return quad;
    }

    void makeParks() {
        // 0 is an ordinary cell, 1 a park of its own, 2 and 3 the cells of the first and second
        // large park.
        parkCell_.assign(nodes_.size(), 0);
        // Two large parks of 2 x 2 cells whose inner streets are minor, then single-cell parks.
        int large = 0;
        // The cap on attempts ends the search in a city where nothing fits, so there may be fewer
        // than two large parks.
        for (int attempt = 0; attempt < 400 && large < 2; ++attempt) {
            // The park covers nodes i to i + 2. Drawing from 1 to nx_ - 3 keeps the last of them
            // inside the grid.
            const int i = 1 + rng_.below(nx_ - 3), j = 1 + rng_.below(ny_ - 3);
            // The park swallows the crossing in its middle, so both lines through it must be minor
            // and off the ring; otherwise a main road would be cut in two.
            bool ok = lineClassV(i + 1) == 4 && lineClassH(j + 1) == 4 && i + 1 != ringI0_ && i + 1 != ringI1_ &&
                      j + 1 != ringJ0_ && j + 1 != ringJ1_;
            for (int a = 0; a < 2 && ok; ++a)
                for (int b = 0; b < 2 && ok; ++b) ok = cellDry(i + a, j + b) && !parkCell_[static_cast<std::size_t>((i + a) * ny_ + j + b)];
            const MgPoint c{node(i + 1, j + 1).x, node(i + 1, j + 1).y};
            if (!ok || nearLandmark(c.x, c.y, 500)) continue;
            // Killing the middle node removes the four street pieces inside the park at once.
            node(i + 1, j + 1).alive = false;
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) parkCell_[static_cast<std::size_t>((i + a) * ny_ + j + b)] = 2 + large;
            bigParks_.push_back({i, j});
            ++large;
        }
        for (int i = 0; i + 1 < nx_; ++i)
            for (int j = 0; j + 1 < ny_; ++j) {
                const MgPoint c = cellCentre(i, j);
                // The chance is drawn only for free, dry cells, because the tests before it cut
                // the expression short. Moving it forward would use more draws and change the rest
                // of the city.
                if (parkCell_[static_cast<std::size_t>(i * ny_ + j)] || !cellDry(i, j) || !rng_.chance(0.03) ||
                    nearLandmark(c.x, c.y, 250))
                    continue;
                parkCell_[static_cast<std::size_t>(i * ny_ + j)] = 1;
            }
    }

    void dropStreets() {
        for (int i = 0; i < nx_; ++i)
            for (int j = 0; j < ny_; ++j) {
                const EdgeKey h{i, j, false}, v{i, j, true};
                // Uses edgeClass and not the line's class, so a minor line isn't thinned where it
                // carries the ring. The draw comes last, so only minor edges use one.
                if (i + 1 < nx_ && edgeClass(h) == 4 && rng_.chance(0.1)) hAlive(i, j) = false;
                if (j + 1 < ny_ && edgeClass(v) == 4 && rng_.chance(0.1)) vAlive(i, j) = false;
            }
    }

    // Union-find over the alive edges; everything outside the largest part goes.
    void keepLargestComponent() {
        std::vector<int> parent(nodes_.size());
        for (std::size_t k = 0; k < parent.size(); ++k) parent[k] = static_cast<int>(k);
        auto find = [&](int a) {
            while (parent[static_cast<std::size_t>(a)] != a) {
                // Path halving: each visited entry skips to its grandparent, which keeps later
                // lookups short.
                parent[static_cast<std::size_t>(a)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(a)])];
                a = parent[static_cast<std::size_t>(a)];
            }
            return a;
        };
        auto unite = [&](int a, int b) {
            a = find(a);
            b = find(b);
            // The lower index becomes the root, so the roots don't depend on the order in which
            // edges arrive.
            if (a != b) parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
        };
        std::vector<int> degree(nodes_.size(), 0);
        forEachEdge([&](const EdgeKey& e, int a, int b) {
            unite(a, b);
            ++degree[static_cast<std::size_t>(a)];
            ++degree[static_cast<std::size_t>(b)];
            (void)e;
        });
        std::map<int, int> sizes;
        // Nodes without an edge are left out, since each would otherwise count as a part of its
        // own.
        for (std::size_t k = 0; k < nodes_.size(); ++k)
            if (nodes_[k].alive && degree[k] > 0) ++sizes[find(static_cast<int>(k))];
        int best = -1, bestSize = 0;
        // The map runs by root index and the comparison is strict, so of two equally large parts
        // the one with the lowest root stays.
        for (const auto& [root, size] : sizes)
            if (size > bestSize) {
                best = root;
                bestSize = size;
            }
        // Only nodes are switched off; the edge flags stay set, but edgeAlive turns false through
        // the dead ends. After this each living node has at least one street, and a route to any
        // other as long as streets are two-way.
        for (std::size_t k = 0; k < nodes_.size(); ++k)
            if (degree[k] == 0 || find(static_cast<int>(k)) != best) nodes_[k].alive = false;
    }

    // Visits each living edge once, column by column, and passes its key with the indexes of its
    // lower and upper end. That direction is the grid's, which edgeOneway's reverse flag refers
    // to.
    template <class F>
    void forEachEdge(F&& f) {
        for (int i = 0; i < nx_; ++i)
            for (int j = 0; j < ny_; ++j) {
                const EdgeKey h{i, j, false}, v{i, j, true};
                if (i + 1 < nx_ && edgeAlive(h)) f(h, i * ny_ + j, (i + 1) * ny_ + j);
                if (j + 1 < ny_ && edgeAlive(v)) f(v, i * ny_ + j, i * ny_ + j + 1);
            }
    }

    // Minor streets one way; when that leaves a node unreachable from another, none are.
    void makeOneWays() {
        for (auto* lines : {&vLines_, &hLines_})
            for (auto& l : *lines)
                if (l.cls == 4 && rng_.chance(0.15)) {
                    // One-way is decided for whole lines, so a street doesn't change direction
                    // halfway along.
                    l.oneway = true;
                    l.reverse = rng_.chance(0.5);
                }
        // All or nothing: a single unreachable node clears every line. reverse keeps its value but
        // has no effect without oneway.
        if (!stronglyConnected()) {
            for (auto& l : vLines_) l.oneway = false;
            for (auto& l : hLines_) l.oneway = false;
        }
    }
    // Ring stretches are two-way even on a one-way line. In that case reverse isn't written, so
    // callers have to initialise it.
    bool edgeOneway(const EdgeKey& e, bool& reverse) const {
        if (ringEdge(e)) return false;
        const Line& l = e.vertical ? vLines_[static_cast<std::size_t>(e.i)] : hLines_[static_cast<std::size_t>(e.j)];
        reverse = l.reverse;
        return l.oneway;
    }
    bool stronglyConnected() {
        // Searches twice from one node, once along the streets and once against them. If both
        // reach all living nodes, any node can get to the start and from there to any other. A
        // two-way edge enters both graphs in both directions.
        std::vector<std::vector<int>> out(nodes_.size()), in(nodes_.size());
        forEachEdge([&](const EdgeKey& e, int a, int b) {
            bool reverse = false;
            const bool one = edgeOneway(e, reverse);
            if (!one || !reverse) {
                out[static_cast<std::size_t>(a)].push_back(b);
                in[static_cast<std::size_t>(b)].push_back(a);
            }
            if (!one || reverse) {
                out[static_cast<std::size_t>(b)].push_back(a);
                in[static_cast<std::size_t>(a)].push_back(b);
            }
        });
        int start = -1;
        std::size_t alive = 0;
        for (std::size_t k = 0; k < nodes_.size(); ++k)
            if (nodes_[k].alive) {
                ++alive;
                if (start < 0) start = static_cast<int>(k);
            }
        // With no living node there is nothing to disconnect, so the answer is yes.
        if (start < 0) return true;
        auto reach = [&](const std::vector<std::vector<int>>& g) {
            std::vector<char> seen(nodes_.size(), 0);
            std::vector<int> stack{start};
            seen[static_cast<std::size_t>(start)] = 1;
            std::size_t count = 1;
            while (!stack.empty()) {
                const int a = stack.back();
                stack.pop_back();
                for (int b : g[static_cast<std::size_t>(a)])
                    if (!seen[static_cast<std::size_t>(b)]) {
                        seen[static_cast<std::size_t>(b)] = 1;
                        ++count;
                        stack.push_back(b);
                    }
            }
            return count;
        };
        return reach(out) == alive && reach(in) == alive;
    }

    void makeDistricts() {
        std::vector<std::string> names = input_.districtNames;
        rng_.shuffle(names);
        // The number of names that mgParseInput insists on; raising it needs a change there as
        // well.
        const int count = 5;
        for (int k = 0; k < count; ++k) {
            MgPoint at;
            if (k == 0) {
                // Braces evaluate their parts from left to right, so x is drawn before y. As
                // arguments of a function call the two draws could come in either order.
                at = {rng_.range(-600, 600), rng_.range(-600, 600)};
            } else {
                // Spread round the centre, one per quarter.
                const double sx = (k == 1 || k == 4) ? 1 : -1, sy = (k <= 2) ? 1 : -1;
                // k = 1 to 4 go northeast, northwest, southwest and southeast. The distance is 35
                // to 70 percent of the half size on each axis, so these seeds stay clear of both
                // the centre and the rim.
                at = {sx * rng_.range(0.35, 0.7) * half_, sy * rng_.range(0.35, 0.7) * half_};
            }
            DistrictRow d;
            d.id = static_cast<long>(world_.districts.size()) + 1;
            d.cityId = city_.id;
            d.name = names[static_cast<std::size_t>(k)];
            d.lat = frame_.lat(at.x, at.y);
            d.lon = frame_.lon(at.x, at.y);
            // Position, id and name lie in three lists with the same index, which is what
            // districtAt returns.
            districtSeeds_.push_back(at);
            districtIds_.push_back(d.id);
            districtNames_.push_back(d.name);
            world_.districts.push_back(std::move(d));
        }
    }
    // A district has no border of its own: a point belongs to the nearest seed, and of two equally
    // near ones to the earlier.
    std::size_t districtAt(MgPoint p) const {
        std::size_t best = 0;
        double bestD = 1e300;
        for (std::size_t k = 0; k < districtSeeds_.size(); ++k) {
            const double d = mgDistance(p, districtSeeds_[k]);
            if (d < bestD) {
                bestD = d;
                best = k;
            }
        }
        return best;
    }

    // Must follow the cuts and precede emitRoads and attachPoints, which copy these ids. Dead
    // nodes get no row and leave no gap in the numbering.
    void emitNodes() {
        for (auto& n : nodes_)
            if (n.alive) n.id = world_.addNode(city_.id, frame_.lat(n.x, n.y), frame_.lon(n.x, n.y));
    }

    // Each line becomes roads: maximal runs of alive edges of one name and class.
    void emitRoads() {
        // Walks one line edge by edge and closes the current run at a gap or a change of class.
        // Classes 2, 2, 1, 1, 2 without a gap make three roads, the middle one carrying the ring's
        // name. The flush after the loop saves the last run.
        auto emitLine = [&](bool vertical, int index) {
            const int length = vertical ? ny_ : nx_;
            std::vector<EdgeKey> run;
            int runClass = -1;
            auto flush = [&] {
                if (run.empty()) return;
                emitRun(run, runClass, vertical, index);
                run.clear();
            };
            for (int k = 0; k + 1 < length; ++k) {
                const EdgeKey e = vertical ? EdgeKey{index, k, true} : EdgeKey{k, index, false};
                if (!edgeAlive(e)) {
                    flush();
                    continue;
                }
                const int cls = edgeClass(e);
                if (!run.empty() && cls != runClass) flush();
                runClass = cls;
                run.push_back(e);
            }
            flush();
        };
        for (int i = 0; i < nx_; ++i) emitLine(true, i);
        for (int j = 0; j < ny_; ++j) emitLine(false, j);
    }

    // Turns a run into one road with an edge per grid step, and records where each step lies for
    // the house numbers. The run must not be empty.
    void emitRun(const std::vector<EdgeKey>& run, int cls, bool vertical, int index) {
        const Line& line = vertical ? vLines_[static_cast<std::size_t>(index)] : hLines_[static_cast<std::size_t>(index)];
        bool reverse = false;
        // The first edge can speak for the run: ring edges have class 1 and others don't, so a run
        // is either wholly on the ring or wholly off it.
        const bool oneway = edgeOneway(run.front(), reverse);
        RoadRow road;
        road.id = static_cast<long>(world_.roads.size()) + 1;
        road.cityId = city_.id;
        road.cls = cls;
        road.name = cls == 1 ? ringName_ : line.name;
        road.oneway = oneway ? 1 : 0;
        // The draw happens for class 4 alone, because the first test settles the better classes.
        road.panorama = (cls <= 3 || rng_.chance(0.8)) ? 1 : 0;
        // Grid order, or the reverse for a one-way street that runs against it, so that a one-way
        // road always runs the way it is drawn.
        std::vector<std::pair<int, int>> cells;
        auto start = [&](const EdgeKey& e) { return std::make_pair(e.i, e.j); };
        auto end = [&](const EdgeKey& e) { return e.vertical ? std::make_pair(e.i, e.j + 1) : std::make_pair(e.i + 1, e.j); };
        cells.push_back(start(run.front()));
        for (const auto& e : run) cells.push_back(end(e));
        std::vector<EdgeKey> edges = run;
        // Both lists are turned round together, so edge k still joins cells k and k + 1, and the
        // distances and house numbers below count from the road's drawn start.
        if (oneway && reverse) {
            std::reverse(cells.begin(), cells.end());
            std::reverse(edges.begin(), edges.end());
        }
        std::vector<MgPoint> local;
        for (const auto& [i, j] : cells) {
            const auto& n = node(i, j);
            road.points.push_back({frame_.lat(n.x, n.y), frame_.lon(n.x, n.y)});
            local.push_back({n.x, n.y});
        }
        double along = 0;
        for (std::size_t k = 0; k < edges.size(); ++k) {
            const auto& a = node(cells[k].first, cells[k].second);
            const auto& b = node(cells[k + 1].first, cells[k + 1].second);
            const double len = mgDistance({a.x, a.y}, {b.x, b.y});
            EdgeRow e;
            e.id = static_cast<long>(world_.edges.size()) + 1;
            e.roadId = road.id;
            e.fromNode = a.id;
            e.toNode = b.id;
            e.firstPoint = static_cast<int>(k);
            e.lastPoint = static_cast<int>(k) + 1;
            e.oneway = road.oneway;
            // Decimetres, rounded: 187.34 m becomes 1873.
            e.lengthDm = std::llround(len * 10);
            world_.edges.push_back(e);
            // The key stays the grid's even on a reversed road, so roadOf can find it from a
            // block's side. along is the distance before this edge. Name and id are copied here
            // because the road is moved away below.
            edgeRoad_[edges[k]] = {road.id, along, static_cast<int>(k), road.name};
            along += len;
        }
        roadLocal_[road.id] = local;
        world_.roads.push_back(std::move(road));
    }

    void emitAreas() {
        // The river: its banks as one polygon.
        {
            AreaRow w;
            w.id = static_cast<long>(world_.water.size()) + 1;
            w.cityId = city_.id;
            w.kind = "river";
            w.name = riverName_;
            std::vector<MgPoint> pts;
            // The north bank from west to east, then the south bank back, which makes one outline
            // without crossing lines. The second loop counts down with an unsigned index, hence
            // the test before the decrement.
            for (std::size_t k = 0; k < riverXs_.size(); ++k) pts.push_back({riverXs_[k], riverYs_[k] + riverWidth_ / 2});
            for (std::size_t k = riverXs_.size(); k-- > 0;) pts.push_back({riverXs_[k], riverYs_[k] - riverWidth_ / 2});
            w.polygon = mgPolygon(frame_, pts);
            world_.water.push_back(std::move(w));
        }
        std::vector<std::string> stems = input_.placeStems;
        rng_.shuffle(stems);
        std::size_t stemAt = 0;
        // Parks (and a lake in each large one).
        auto addPark = [&](const std::vector<MgPoint>& outline, MgPoint centre) {
            AreaRow p;
            p.id = static_cast<long>(world_.parks.size()) + 1;
            p.cityId = city_.id;
            p.kind = "park";
            // Stems start over when there are more parks than stems. The later park keeps its
            // area, but emitPlaces skips it as a place because the name is taken.
            p.name = stems[stemAt++ % stems.size()] + "公园";
            p.polygon = mgPolygon(frame_, outline);
            parkPlaces_.push_back({p.name, centre});
            world_.parks.push_back(std::move(p));
        };
        for (const auto& [i, j] : bigParks_) {
            // Takes from each of the four cells the corner that lies outside: southwest,
            // southeast, northeast, northwest. Each is inset towards its own cell's centre.
            std::vector<MgPoint> outline = {cellQuad(i, j, 12)[0], cellQuad(i + 1, j, 12)[1], cellQuad(i + 1, j + 1, 12)[2],
                                            cellQuad(i, j + 1, 12)[3]};
            const MgPoint c{node(i + 1, j + 1).x, node(i + 1, j + 1).y};
            addPark(outline, c);
            // A lake: an ellipse by the rational circle, no trigonometry.
            AreaRow lake;
            lake.id = static_cast<long>(world_.water.size()) + 1;
            lake.cityId = city_.id;
            lake.kind = "lake";
            // Takes the name of the park just added and swaps its ending, so this must follow
            // addPark directly. The size is in bytes, which suits the UTF-8 text.
            lake.name = world_.parks.back().name.substr(0, world_.parks.back().name.size() - std::string("公园").size()) + "湖";
            const double rx = rng_.range(70, 110), ry = rng_.range(50, 90);
            std::vector<MgPoint> pts;
            for (int q = 0; q < 4; ++q)
                for (int k = 0; k < 6; ++k) {
                    // For t from 0 to 1 the two fractions trace a quarter of the unit circle: t =
                    // 0.5 gives (0.6, 0.8). t stops at 5/6, because 1 would repeat the first point
                    // of the next quarter. Four quarters of six points make 24.
                    const double t = k / 6.0;
                    double cx = (1 - t * t) / (1 + t * t), cy = 2 * t / (1 + t * t);
                    // Each pass turns the point by 90 degrees, exactly, as it only swaps and
                    // negates.
                    for (int r = 0; r < q; ++r) {
                        const double nxq = -cy, nyq = cx;
                        cx = nxq;
                        cy = nyq;
                    }
                    pts.push_back({c.x + rx * cx, c.y + ry * cy});
                }
            lake.polygon = mgPolygon(frame_, pts);
            world_.water.push_back(std::move(lake));
        }
        for (int i = 0; i + 1 < nx_; ++i)
            for (int j = 0; j + 1 < ny_; ++j) {
                const int park = parkCell_[static_cast<std::size_t>(i * ny_ + j)];
                if (park == 1) {
                    addPark(cellQuad(i, j, 12), cellCentre(i, j));
                    continue;
                }
                // Values 2 and 3 belong to the large parks already made above, and wet cells stay
                // without a block. The cells that remain become the ones emitPlaces fills.
                if (park || !cellDry(i, j)) continue;
                AreaRow b;
                b.id = static_cast<long>(world_.blocks.size()) + 1;
                b.cityId = city_.id;
                b.kind = "block";
                b.polygon = mgPolygon(frame_, cellQuad(i, j, 14));
                world_.blocks.push_back(std::move(b));
                frontageCells_.push_back({i, j});
            }
    }

    // The nearest alive edge of the city to a point, as a road reference with its house number.
    std::pair<MgRoadRef, double> nearestRoad(MgPoint p) {
        // A plain scan over all the city's edges, which is why only landmarks, parks and stations
        // use it. Without roads it returns an empty reference and the huge start distance.
        MgRoadRef best;
        double bestD = 1e300;
        for (const auto& [key, info] : edgeRoad_) {
            (void)key;
            const auto& local = roadLocal_.at(info.roadId);
            const MgPoint a = local[static_cast<std::size_t>(info.index)], b = local[static_cast<std::size_t>(info.index) + 1];
            const auto proj = mgProject(p, a, b);
            if (proj.distance < bestD) {
                bestD = proj.distance;
                best = {info.roadId, info.name, mgHouseNumber(info.along + proj.t * mgDistance(a, b), proj.side > 0)};
            }
        }
        return {best, bestD};
    }
    // Like nearestRoad but for a known edge, which is cheaper and ties the address to the side the
    // place faces. at() throws for an edge without a road, so callers test edgeAlive first.
    MgRoadRef roadOf(const EdgeKey& e, MgPoint p) {
        const auto& info = edgeRoad_.at(e);
        const auto& local = roadLocal_.at(info.roadId);
        const MgPoint a = local[static_cast<std::size_t>(info.index)], b = local[static_cast<std::size_t>(info.index) + 1];
        const auto proj = mgProject(p, a, b);
        return {info.roadId, info.name, mgHouseNumber(info.along + proj.t * mgDistance(a, b), proj.side > 0)};
    }

    void emitPlaces() {
        MgPlaceMaker maker(world_, input_, city_.id, rng_);
        auto place = [&](const std::string& name, const std::string& category, MgPoint at, const MgRoadRef& road,
                         bool landmark) {
            const std::size_t d = districtAt(at);
            maker.add(name, category, {frame_.lat(at.x, at.y), frame_.lon(at.x, at.y)}, districtIds_[d],
                      districtNames_[d], road, landmark);
        };
        for (const auto& l : config_.at("landmarks")) maker.reserve(l.at("name").get<std::string>());
        for (const auto& l : config_.at("landmarks")) {
            const MgPoint at{l.at("dx").get<double>(), l.at("dy").get<double>()};
            // Landmarks go in first and without a check for taken names, so the configured ones
            // all appear, at exactly the configured offset.
            place(l.at("name").get<std::string>(), l.at("category").get<std::string>(), at, nearestRoad(at).first, true);
        }
        for (const auto& [name, centre] : parkPlaces_) {
            if (maker.taken(name)) continue;
            place(name, "公园", centre, nearestRoad(centre).first, false);
        }
        // Metro stations where two main roads cross.
        for (int i = 0; i < nx_; ++i)
            for (int j = 0; j < ny_; ++j) {
                const auto& n = node(i, j);
                if (!n.alive || lineClassV(i) > 2 || lineClassH(j) > 2 || !rng_.chance(0.6)) continue;
                // Named after the vertical line alone, so a line gets at most one station: the
                // first crossing that passes the draw. Later ones find the name taken.
                const std::string name = vLines_[static_cast<std::size_t>(i)].name + "站";
                if (maker.taken(name)) continue;
                // Moved off the crossing to the northeast, so the station has a clear side of a
                // road for its house number.
                const MgPoint at{n.x + 22, n.y + 22};
                place(name, "地铁站", at, nearestRoad(at).first, false);
            }
        // Places on the block frontages.
        for (const auto& [i, j] : frontageCells_) {
            const auto quad = cellQuad(i, j, 14);
            // South, east, north, west, matching the corners s and s + 1 of the quad. The east
            // side is a vertical edge of the next column and the north side a horizontal edge of
            // the next row.
            const EdgeKey sides[4] = {{i, j, false}, {i + 1, j, true}, {i, j + 1, false}, {i, j, true}};
            for (int s = 0; s < 4; ++s) {
                if (!edgeAlive(sides[s]) || !rng_.chance(0.13)) continue;
                const MgPoint a = quad[static_cast<std::size_t>(s)], b = quad[static_cast<std::size_t>((s + 1) % 4)];
                // Stays in the middle 60 percent of the side, away from the corners.
                const double t = rng_.range(0.2, 0.8);
                const MgPoint c = cellCentre(i, j);
                MgPoint at{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
                // A little way into the block.
                const double d = mgDistance(at, c);
                // Moves 6 m towards the cell's centre; the test avoids dividing by zero.
                if (d > 0) at = {at.x + (c.x - at.x) * 6 / d, at.y + (c.y - at.y) * 6 / d};
                if (nearLandmark(at.x, at.y, 40)) continue;
                const MgRoadRef road = roadOf(sides[s], at);
                auto [name, category] = maker.pickName(road.roadName);
                if (name.empty()) continue;
                place(name, category, at, road, false);
            }
        }
    }

    struct EdgeRoadInfo {
        // index is the road point at which the edge starts, so the edge spans local points index
        // and index + 1, and along is the length of road before it.
        long roadId = 0;
        double along = 0;
        int index = 0;
        std::string name;
    };

    MgWorld& world_;
    const MgInput& input_;
    // A reference into the world's city list, not a copy.
    const CityRow& city_;
    const Json& config_;
    MgRng rng_;
    MgFrame frame_;
    double half_ = 5000;
    std::vector<double> xs_, ys_;
    int nx_ = 0, ny_ = 0;
    std::vector<GridNode> nodes_;
    std::vector<char> hAlive_, vAlive_;
    std::vector<Line> vLines_, hLines_;
    int ringI0_ = 0, ringI1_ = 0, ringJ0_ = 0, ringJ1_ = 0;
    std::string ringName_, riverName_;
    std::vector<double> riverXs_, riverYs_;
    double riverWidth_ = 120;
    std::vector<int> parkCell_;
    std::vector<std::pair<int, int>> bigParks_, frontageCells_;
    std::vector<std::pair<std::string, MgPoint>> parkPlaces_;
    std::vector<MgPoint> districtSeeds_;
    std::vector<long> districtIds_;
    std::vector<std::string> districtNames_;
    // Filled by emitRun and read by the two address lookups; together with roadLocal_ it spares
    // them converting micro-degrees back to metres.
    std::map<EdgeKey, EdgeRoadInfo> edgeRoad_;
    std::map<long, std::vector<MgPoint>> roadLocal_;
};

// ---------------------------------------------------------------------------------------------
// A light city: three arterials each way through the centre, two districts and its landmarks.

struct MgLightCity {
    std::vector<std::pair<long, MgPoint>> attach;  // node id, position
    MgFrame frame;
};

MgLightCity buildLightCity(MgWorld& world, const MgInput& input, const CityRow& city) {
    // The same mix of seed and city id as for a detailed city, so a light city's layout doesn't
    // depend on the others either.
    MgRng rng(input.seed ^ (static_cast<std::uint64_t>(city.id) * 0x9E3779B97F4A7C15ull));
    MgLightCity out;
    out.frame = MgFrame(city.lat * 1e-6, city.lon * 1e-6);
    const MgFrame& frame = out.frame;
    const double reach = 2000;
    double offsets[3];
    // Lines near -1200, 0 and 1200, each shifted by less than or equal to 100 m. The first three
    // roads and the last three use the same offsets.
    for (int k = 0; k < 3; ++k) offsets[k] = (k - 1) * 1200.0 + rng.range(-100, 100);
    // Nodes: the 3 x 3 crossings and the twelve ends.
    std::map<std::pair<int, int>, long> ids;  // (-1..3, -1..3) grid, -1 and 3 the ends
    std::map<std::pair<int, int>, MgPoint> at;
    // Indexes 0 to 2 are the shifted lines; -1 and 3 are the road ends, 2000 m out. (-1, 1) is the
    // western end of the middle east-west road.
    auto pos = [&](int i, int j) {
        const double x = i < 0 ? -reach : (i > 2 ? reach : offsets[i]);
        const double y = j < 0 ? -reach : (j > 2 ? reach : offsets[j]);
        return MgPoint{x, y};
    };
    // Creates a node on first use and returns the same id afterwards. The crossing roads thereby
    // share nodes; without the lookup they would pass through each other unconnected.
    auto nodeAt = [&](int i, int j) {
        auto key = std::make_pair(i, j);
        if (auto it = ids.find(key); it != ids.end()) return it->second;
        const MgPoint p = pos(i, j);
        const long id = world.addNode(city.id, frame.lat(p.x, p.y), frame.lon(p.x, p.y));
        ids[key] = id;
        at[key] = p;
        return id;
    };
    std::vector<std::string> stems = input.streetStems;
    rng.shuffle(stems);
    std::vector<std::tuple<long, std::vector<MgPoint>, std::string>> roadsLocal;
    for (int line = 0; line < 6; ++line) {
        const bool vertical = line < 3;
        const int k = line % 3;
        RoadRow road;
        road.id = static_cast<long>(world.roads.size()) + 1;
        road.cityId = city.id;
        road.cls = 2;
        road.name = stems[static_cast<std::size_t>(line)] + (rng.chance(0.5) ? "路" : "大道");
        std::vector<MgPoint> local;
        std::vector<long> nodeIds;
        // Five points, end to end, and so four edges a road. The vertical roads come first and
        // already create the nine crossings.
        for (int s = -1; s <= 3; ++s) {
            const int i = vertical ? k : s, j = vertical ? s : k;
            nodeIds.push_back(nodeAt(i, j));
            local.push_back(pos(i, j));
            road.points.push_back({frame.lat(local.back().x, local.back().y), frame.lon(local.back().x, local.back().y)});
        }
        for (std::size_t s = 0; s + 1 < nodeIds.size(); ++s) {
            EdgeRow e;
            e.id = static_cast<long>(world.edges.size()) + 1;
            e.roadId = road.id;
            e.fromNode = nodeIds[s];
            e.toNode = nodeIds[s + 1];
            e.firstPoint = static_cast<int>(s);
            e.lastPoint = static_cast<int>(s) + 1;
            e.lengthDm = std::llround(mgDistance(local[s], local[s + 1]) * 10);
            world.edges.push_back(e);
        }
        roadsLocal.emplace_back(road.id, local, road.name);
        world.roads.push_back(std::move(road));
    }
    // Runs in key order, so the candidates' order, which decides ties later, is the same on each
    // run.
    for (const auto& [key, id] : ids) out.attach.push_back({id, at[key]});
    // Districts: west and east.
    std::vector<std::string> names = input.districtNames;
    rng.shuffle(names);
    long districtIds[2];
    for (int k = 0; k < 2; ++k) {
        DistrictRow d;
        d.id = static_cast<long>(world.districts.size()) + 1;
        d.cityId = city.id;
        d.name = names[static_cast<std::size_t>(k)];
        const double x = k == 0 ? -1000 : 1000;
        d.lat = frame.lat(x, 0);
        d.lon = frame.lon(x, 0);
        districtIds[k] = d.id;
        world.districts.push_back(std::move(d));
    }
    MgPlaceMaker maker(world, input, city.id, rng);
    for (const auto& l : input.lightLandmarks) {
        // The template is shared by all light cities, and the short name makes the landmark the
        // city's own.
        const std::string name = mgReplace(l.name, "%s", city.shortName);
        if (maker.taken(name)) continue;
        const MgPoint p{l.dx, l.dy};
        MgRoadRef best;
        double bestD = 1e300;
        for (const auto& [roadId, local, roadName] : roadsLocal) {
            double along = 0;
            // The same search as nearestRoad in a detailed city, over whole roads: along adds up
            // the pieces already passed, so the number counts from the road's start.
            for (std::size_t s = 0; s + 1 < local.size(); ++s) {
                const auto proj = mgProject(p, local[s], local[s + 1]);
                const double len = mgDistance(local[s], local[s + 1]);
                if (proj.distance < bestD) {
                    bestD = proj.distance;
                    best = {roadId, roadName, mgHouseNumber(along + proj.t * len, proj.side > 0)};
                }
                along += len;
            }
        }
        // Follows the side of the centre, with x = 0 counted as east.
        const int d = p.x < 0 ? 0 : 1;
        maker.add(name, l.category, {frame.lat(p.x, p.y), frame.lon(p.x, p.y)}, districtIds[d],
                  world.districts[static_cast<std::size_t>(districtIds[d] - 1)].name, best, true);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// A road of one edge from its first point to its last (expressways, outer roads).

void mgAddSingleEdgeRoad(MgWorld& world, RoadRow road, long fromNode, long toNode) {
    double length = 0;
    for (std::size_t k = 0; k + 1 < road.points.size(); ++k)
        length += mgMicroDistance(road.points[k].lat, road.points[k].lon, road.points[k + 1].lat, road.points[k + 1].lon);
    EdgeRow e;
    e.id = static_cast<long>(world.edges.size()) + 1;
    e.roadId = road.id;
    e.fromNode = fromNode;
    e.toNode = toNode;
    e.firstPoint = 0;
    e.lastPoint = static_cast<int>(road.points.size()) - 1;
    e.lengthDm = std::llround(length * 10);
    world.edges.push_back(e);
    world.roads.push_back(std::move(road));
}

// ---------------------------------------------------------------------------------------------
// Expressways: each city to its two nearest, plus the links that make the network one.

struct MgCityAttach {
    // Arterial nodes for a detailed city, all 21 nodes for a light one.
    std::vector<std::pair<long, MgPoint>> points;  // candidates in the city's frame
    MgFrame frame;
    // How far out the streets go. The default matches the reach of a light city; a detailed city
    // puts its half size here.
    double reach = 2000;
};

void buildExpressways(MgWorld& world, const MgInput& input, const std::vector<MgCityAttach>& attach) {
    // attach is parallel to world.cities: entry k belongs to city k.
    const std::size_t n = world.cities.size();
    auto dist = [&](std::size_t a, std::size_t b) {
        const auto& ca = world.cities[a];
        const auto& cb = world.cities[b];
        return mgMicroDistance(ca.lat, ca.lon, cb.lat, cb.lon);
    };
    std::set<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t a = 0; a < n; ++a) {
        std::vector<std::pair<double, std::size_t>> near;
        for (std::size_t b = 0; b < n; ++b)
            if (b != a) near.push_back({dist(a, b), b});
        std::sort(near.begin(), near.end());
        // The smaller index goes first, so two cities that choose each other give one pair and one
        // road.
        for (std::size_t k = 0; k < 2 && k < near.size(); ++k) pairs.insert({std::min(a, near[k].second), std::max(a, near[k].second)});
    }
    // Kruskal over all pairs for the links that join the parts.
    std::vector<std::size_t> parent(n);
    for (std::size_t k = 0; k < n; ++k) parent[k] = k;
    auto find = [&](std::size_t a) {
        while (parent[a] != a) a = parent[a] = parent[parent[a]];
        return a;
    };
    // Starts the parts from the links already chosen, so the pass below adds only what is needed
    // to connect them.
    for (const auto& [a, b] : pairs) parent[find(a)] = find(b);
    std::vector<std::tuple<double, std::size_t, std::size_t>> all;
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b) all.emplace_back(dist(a, b), a, b);
    // Shortest first, so two separate parts are joined by the shortest link between them. Equal
    // distances fall back to the city indexes.
    std::sort(all.begin(), all.end());
    for (const auto& [d, a, b] : all) {
        (void)d;
        if (find(a) != find(b)) {
            parent[find(a)] = find(b);
            pairs.insert({a, b});
        }
    }
    // A generator of its own, so a change in how many draws a city uses doesn't bend the
    // expressways differently.
    MgRng rng(input.seed ^ 0x5EEDE5Bull);
    auto attachNode = [&](std::size_t from, std::size_t to) {
        const auto& cf = world.cities[from];
        const auto& ct = world.cities[to];
        const MgCityAttach& a = attach[from];
        // Towards the other city, at the edge of this one's streets.
        const double dx = (static_cast<double>(ct.lon) - cf.lon) * 1e-6 * a.frame.mLon;
        const double dy = (static_cast<double>(ct.lat) - cf.lat) * 1e-6 * kMgMetresPerDegreeLat;
        const double len = std::sqrt(dx * dx + dy * dy);
        const MgPoint target{dx / len * a.reach, dy / len * a.reach};
        long best = 0;
        double bestD = 1e300;
        for (const auto& [id, p] : a.points) {
            const double d = mgDistance(p, target);
            if (d < bestD) {
                bestD = d;
                best = id;
            }
        }
        return best;
    };
    for (const auto& [a, b] : pairs) {
        const long na = attachNode(a, b), nb = attachNode(b, a);
        // These references stay valid because the loop adds edges and roads but no nodes.
        const auto& A = world.nodes[static_cast<std::size_t>(na - 1)];
        const auto& B = world.nodes[static_cast<std::size_t>(nb - 1)];
        const double total = mgMicroDistance(A.lat, A.lon, B.lat, B.lon);
        // One segment for each full 15 km: 100 km gives 6 segments and five points in between, and
        // anything under 30 km runs straight.
        const int segments = std::max(1, static_cast<int>(total / 15000));
        RoadRow road;
        road.id = static_cast<long>(world.roads.size()) + 1;
        road.cityId = 0;
        road.cls = 0;
        road.name = world.cities[a].shortName + world.cities[b].shortName + "高速";
        road.points.push_back({A.lat, A.lon});
        double wobble = 0;
        // The link's own vector turned by 90 degrees in micro-degrees, so wobble is a share of the
        // link's length: 0.04 on a link of 1000000 micro-degrees shifts a point by 40000.
        const double perpLat = -(static_cast<double>(B.lon) - A.lon), perpLon = static_cast<double>(B.lat) - A.lat;
        for (int s = 1; s < segments; ++s) {
            const double t = static_cast<double>(s) / segments;
            // A bounded walk, so neighbouring points drift together instead of zigzagging. Both
            // ends use the nodes' exact positions.
            wobble = std::clamp(wobble + rng.range(-0.02, 0.02), -0.04, 0.04);
            road.points.push_back({static_cast<std::int32_t>(std::llround(A.lat + t * (static_cast<double>(B.lat) - A.lat) + wobble * perpLat)),
                                   static_cast<std::int32_t>(std::llround(A.lon + t * (static_cast<double>(B.lon) - A.lon) + wobble * perpLon))});
        }
        road.points.push_back({B.lat, B.lon});
        mgAddSingleEdgeRoad(world, std::move(road), na, nb);
    }
}

// ---------------------------------------------------------------------------------------------
// Outer roads: a detailed city's named roads from its streets out to the places beyond them
// ("outer_roads" of its mapgen block: a name and points in metres east and north of the
// centre). Each starts at the street crossing nearest its first point and ends at its last in a
// node of its own, one edge along all its points. Made after everything else, so that the
// rest of the world keeps its rows.

void buildOuterRoads(MgWorld& world, const CityRow& city, const Json& config) {
    if (!config.contains("outer_roads")) return;
    const MgFrame frame(city.lat * 1e-6, city.lon * 1e-6);
    std::set<long> crossings;  // nodes on the city's own streets
    for (const auto& e : world.edges) {
        // Expressways have cityId 0 and drop out here, though they touch the city's nodes. The set
        // is built once, before the loop, so the far end of one outer road isn't a start for the
        // next.
        if (world.roads[static_cast<std::size_t>(e.roadId - 1)].cityId != city.id) continue;
        crossings.insert(e.fromNode);
        crossings.insert(e.toNode);
    }
    for (const auto& r : config.at("outer_roads")) {
        std::vector<MgPoint> local;
        for (const auto& p : r.at("points")) local.push_back({p.at(0).get<double>(), p.at(1).get<double>()});
        // Stops the whole run, since without a point or a crossing there is nothing to attach the
        // road to.
        if (local.empty() || crossings.empty()) throw std::runtime_error("mapgen.json: an outer road of " + city.shortName + " has no points");
        const MgLatLon first{frame.lat(local.front().x, local.front().y), frame.lon(local.front().x, local.front().y)};
        long start = 0;
        double nearest = 1e300;
        for (long id : crossings) {
            const auto& n = world.nodes[static_cast<std::size_t>(id - 1)];
            const double d = mgMicroDistance(n.lat, n.lon, first.lat, first.lon);
            if (d < nearest) {
                nearest = d;
                start = id;
            }
        }
        RoadRow road;
        road.id = static_cast<long>(world.roads.size()) + 1;
        road.cityId = city.id;
        road.cls = 2;
        road.name = r.at("name").get<std::string>();
        // Valid only until addNode below, which may move the node list; it is used up on the next
        // line.
        const auto& from = world.nodes[static_cast<std::size_t>(start - 1)];
        road.points.push_back({from.lat, from.lon});
        // The configured first point is kept too, so the road leads from the crossing to it and
        // then onwards.
        for (const auto& p : local) road.points.push_back({frame.lat(p.x, p.y), frame.lon(p.x, p.y)});
        // Takes the coordinates from the road's rounded last point, so node and road end match
        // exactly.
        const long end = world.addNode(city.id, road.points.back().lat, road.points.back().lon);
        mgAddSingleEdgeRoad(world, std::move(road), start, end);
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

std::string mgBlob(const std::vector<MgLatLon>& pts) {
    // Eight bytes a point: latitude, then longitude, each as a 32-bit little-endian two's
    // complement number. The shifts make this independent of the machine's byte order: 1 becomes
    // 01 00 00 00 and -1 becomes FF FF FF FF.
    std::string out;
    out.reserve(pts.size() * 8);
    auto put = [&](std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((u >> (8 * b)) & 0xFF));
    };
    for (const auto& p : pts) {
        put(p.lat);
        put(p.lon);
    }
    return out;
}

// Owns the connection. Statements must be finalized before it closes, since sqlite3_close refuses
// while any are open; mgWrite sees to that with inner blocks.
class MgDb {
public:
    explicit MgDb(const std::string& path) {
        // An old file would still hold its tables and rows, so it goes first. The result is
        // ignored because the file usually won't exist.
        std::remove(path.c_str());
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot create " + path);
    }
    ~MgDb() {
        if (db_) sqlite3_close(db_);
    }
    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // The text is copied before SQLite's buffer is freed, and the failing SQL is added
            // because one call may run several statements.
            std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(text + " in " + sql);
        }
    }
    // The caller owns the statement and hands it to an MgStatement for release.
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
        return s;
    }
    void step(sqlite3_stmt* s) {
        // An insert returns no rows, so anything but SQLITE_DONE is a failure. The reset makes the
        // statement ready for the next row, and clearing stops an old value from carrying over.
        if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }

private:
    sqlite3* db_ = nullptr;
};

// Finalizes its statement at the end of the scope. It can be copied, but a copy would finalize the
// same statement twice, so pass it by reference. Parameter numbers start at 1.
struct MgStatement {
    sqlite3_stmt* s;
    ~MgStatement() { sqlite3_finalize(s); }
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the string may go away before the step.
    void text(int i, const std::string& v) { sqlite3_bind_text(s, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
    void blob(int i, const std::string& v) { sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
    void integer(int i, long long v) { sqlite3_bind_int64(s, i, v); }
};

// A type of its own, so that overloading can tell packed points from text, both of which are held
// in a std::string.
struct MgBlobValue {
    std::string bytes;
};
void mgBind(MgStatement& s, int i, const std::string& v) { s.text(i, v); }
void mgBind(MgStatement& s, int i, const MgBlobValue& v) { s.blob(i, v.bytes); }
// Accepts int, long and fixed-width integers alike. Floating-point values match no overload and
// fail to compile.
template <class T>
void mgBind(MgStatement& s, int i, T v)
    requires std::is_integral_v<T>
{
    s.integer(i, static_cast<long long>(v));
}
// Binds the values in order and inserts the row.
template <class... T>
void mgInsert(MgDb& db, MgStatement& s, const T&... values) {
    // The fold over the comma runs from left to right, so the values meet the parameters in the
    // order written. With too few values the remaining columns would be NULL.
    int i = 0;
    (mgBind(s, ++i, values), ...);
    db.step(s.s);
}

void mgWrite(const MgWorld& w, const std::string& path) {
    MgDb db(path);
    // Without a journal or syncs the load is fast, but a run that breaks off can leave an unusable
    // file that has to be generated again. The page size must be set before the first table is
    // created.
    db.exec("PRAGMA page_size=4096; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    db.exec(platform::map::kWorldSchemaSQL);
    // One transaction for all rows; otherwise each insert would be committed by itself.
    db.exec("BEGIN");
    {
        MgStatement s{db.prepare("INSERT INTO meta VALUES(?,?)")};
        mgInsert(db, s, std::string("format"), std::string("1"));
        mgInsert(db, s, std::string("seed"), std::to_string(w.seed));
        mgInsert(db, s, std::string("coordinates"), std::string("BD-09 micro-degrees"));
    }
    {
        // The insert names no columns, so the values must follow the order of the schema's table.
        // The same holds for the tables below.
        MgStatement s{db.prepare("INSERT INTO cities VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)")};
        for (const auto& c : w.cities)
            mgInsert(db, s, c.id, c.keloId, c.name, c.shortName, c.province, c.lat, c.lon, c.radiusM, c.detailed, c.minLat,
                     c.minLon, c.maxLat, c.maxLon);
    }
    {
        MgStatement s{db.prepare("INSERT INTO districts VALUES(?,?,?,?,?)")};
        for (const auto& d : w.districts) mgInsert(db, s, d.id, d.cityId, d.name, d.lat, d.lon);
    }
    {
        MgStatement s{db.prepare("INSERT INTO roads VALUES(?,?,?,?,?,?,?,?,?,?,?)")};
        MgStatement h{db.prepare("INSERT INTO house_numbers VALUES(?,?,?,?)")};
        for (const auto& r : w.roads) {
            // Starts turned inside out, so the first point sets all four limits. Each road made
            // here has at least two points.
            std::int32_t minLat = INT32_MAX, minLon = INT32_MAX, maxLat = INT32_MIN, maxLon = INT32_MIN;
            for (const auto& p : r.points) {
                minLat = std::min(minLat, p.lat);
                minLon = std::min(minLon, p.lon);
                maxLat = std::max(maxLat, p.lat);
                maxLon = std::max(maxLon, p.lon);
            }
            mgInsert(db, s, r.id, r.cityId, r.name, r.cls, r.oneway, r.panorama, MgBlobValue{mgBlob(r.points)}, minLat, minLon,
                     maxLat, maxLon);
            // Expressways have no house numbers. The 1 and 2 are the first numbers on the left and
            // the right, and with the interval they must agree with mgHouseNumber.
            if (r.cls > 0) mgInsert(db, h, r.id, kMgHouseInterval, 1, 2);
        }
    }
    {
        MgStatement s{db.prepare("INSERT INTO nodes VALUES(?,?,?,?)")};
        for (const auto& n : w.nodes) mgInsert(db, s, n.id, n.cityId, n.lat, n.lon);
    }
    {
        MgStatement s{db.prepare("INSERT INTO edges VALUES(?,?,?,?,?,?,?,?)")};
        for (const auto& e : w.edges)
            mgInsert(db, s, e.id, e.roadId, e.fromNode, e.toNode, e.firstPoint, e.lastPoint, e.lengthDm, e.oneway);
    }
    {
        MgStatement s{db.prepare("INSERT INTO water VALUES(?,?,?,?,?)")};
        for (const auto& a : w.water) mgInsert(db, s, a.id, a.cityId, a.kind, a.name, MgBlobValue{mgBlob(a.polygon)});
    }
    {
        MgStatement s{db.prepare("INSERT INTO parks VALUES(?,?,?,?)")};
        for (const auto& a : w.parks) mgInsert(db, s, a.id, a.cityId, a.name, MgBlobValue{mgBlob(a.polygon)});
    }
    {
        MgStatement s{db.prepare("INSERT INTO blocks VALUES(?,?,?)")};
        for (const auto& a : w.blocks) mgInsert(db, s, a.id, a.cityId, MgBlobValue{mgBlob(a.polygon)});
    }
    {
        MgStatement s{db.prepare("INSERT INTO places VALUES(?,?,?,?,?,?,?,?,?,?,?,?)")};
        for (const auto& p : w.places)
            mgInsert(db, s, p.id, p.uid, p.cityId, p.name, p.category, p.address, p.lat, p.lon, p.districtId, p.roadId,
                     p.houseNumber, p.landmark);
    }
    // Built after the rows, which costs less than updating the indexes with each insert.
    db.exec(platform::map::kWorldIndexesSQL);
    db.exec("COMMIT");
    // SQLite refuses VACUUM inside a transaction, so it has to follow the commit.
    db.exec("VACUUM");
}

// at() throws for a missing key, so an incomplete file fails here and not halfway through a city.
MgInput mgParseInput(const Json& j) {
    MgInput in;
    in.seed = j.at("seed").get<std::uint64_t>();
    // Keyed by the city's short name; a second block for the same city replaces the first.
    for (const auto& d : j.at("detailed_cities")) in.detailed[d.at("city").get<std::string>()] = d;
    for (const auto& [k, v] : j.at("province_suffixes").items()) in.provinceNames[k] = v.get<std::string>();
    in.streetStems = mgStrings(j.at("street_stems"));
    in.ringNames = mgStrings(j.at("ring_names"));
    in.districtNames = mgStrings(j.at("district_names"));
    in.placeStems = mgStrings(j.at("place_stems"));
    in.banks = mgStrings(j.at("banks"));
    // JSON keys are text, so the class number is parsed. A key that doesn't start with a number
    // throws.
    for (const auto& [k, v] : j.at("street_suffixes").items()) in.streetSuffixes[std::stoi(k)] = mgStrings(v);
    for (const auto& c : j.at("categories"))
        in.categories.push_back({c.at("category").get<std::string>(), c.at("weight").get<int>(), mgStrings(c.at("suffixes"))});
    for (const auto& l : j.at("light_city_landmarks"))
        in.lightLandmarks.push_back({l.at("name").get<std::string>(), l.at("category").get<std::string>(),
                                     l.at("dx").get<double>(), l.at("dy").get<double>()});
    // The builders index these lists by a random number or a remainder, which needs at least one
    // entry, and makeDistricts takes five names.
    if (in.streetStems.empty() || in.placeStems.empty() || in.districtNames.size() < 5 || in.categories.empty() ||
        in.banks.empty() || in.ringNames.empty())
        throw std::runtime_error("mapgen.json: a vocabulary is too small");
    return in;
}

}  // namespace

GenerateResult generate(const std::string& citiesPath, const std::string& inputPath, const std::string& outputPath) {
    GenerateResult result;
    try {
        const Json cities = Json::parse(mgReadFile(citiesPath));
        const MgInput input = mgParseInput(Json::parse(mgReadFile(inputPath)));
        MgWorld world;
        world.seed = input.seed;
        std::set<int> mapIds;
        for (const auto& c : cities) {
            CityRow row;
            row.id = c.at("baidu_city_id").get<int>();
            row.keloId = c.at("id").get<int>();
            row.name = c.at("map_name").get<std::string>();
            row.shortName = c.at("city_name").get<std::string>();
            const std::string province = c.at("province_name").get<std::string>();
            auto it = input.provinceNames.find(province);
            // Provinces not listed get the common ending, so the table only needs the exceptions.
            row.province = it != input.provinceNames.end() ? it->second : province + "省";
            row.lat = mgMicro(c.at("lat").get<double>());
            row.lon = mgMicro(c.at("lon").get<double>());
            row.radiusM = static_cast<int>(c.at("radius_km").get<double>() * 1000);
            row.detailed = input.detailed.count(row.shortName) ? 1 : 0;
            // The box is made from the rounded centre, the same one the city's builder uses for
            // its frame.
            const MgFrame f(row.lat * 1e-6, row.lon * 1e-6);
            row.minLat = f.lat(0, -row.radiusM);
            row.maxLat = f.lat(0, row.radiusM);
            row.minLon = f.lon(-row.radiusM, 0);
            row.maxLon = f.lon(row.radiusM, 0);
            // The id seeds the city's generator and links its rows, so a repeat would give two
            // cities the same draws and mix their rows.
            if (!mapIds.insert(row.id).second) throw std::runtime_error("cities.json: map city id used twice");
            world.cities.push_back(std::move(row));
        }
        // A block is matched by short name alone. Without this check a misspelt name would quietly
        // turn a detailed city into a light one.
        for (const auto& [name, block] : input.detailed) {
            (void)block;
            bool found = false;
            for (const auto& c : world.cities) found = found || c.shortName == name;
            if (!found) throw std::runtime_error("mapgen.json: no city " + name + " in cities.json");
        }
        std::vector<MgCityAttach> attach;
        // The city list is complete by now and must stay as it is, because the builders hold
        // references to its entries.
        for (const auto& c : world.cities) {
            MgCityAttach a;
            if (c.detailed) {
                MgDetailedCity city(world, input, c, input.detailed.at(c.shortName));
                city.build();
                a.frame = city.frame();
                a.reach = city.halfSize();
                // Only arterial nodes are offered, so expressways don't end in a minor street. The
                // points are copied, since the builder goes away at the end of this block.
                for (const auto& p : city.attachPoints())
                    if (p.arterial) a.points.push_back({p.id, p.at});
            } else {
                MgLightCity light = buildLightCity(world, input, c);
                a.frame = light.frame;
                a.points = light.attach;
            }
            attach.push_back(std::move(a));
        }
        buildExpressways(world, input, attach);
        for (const auto& c : world.cities) {
            if (c.detailed) buildOuterRoads(world, c, input.detailed.at(c.shortName));
        }
        mgWrite(world, outputPath);
        // Set only once the database is written. An exception skips this and the counts, and fills
        // the error instead.
        result.ok = true;
        result.cities = static_cast<long>(world.cities.size());
        result.roads = static_cast<long>(world.roads.size());
        result.nodes = static_cast<long>(world.nodes.size());
        result.edges = static_cast<long>(world.edges.size());
        result.places = static_cast<long>(world.places.size());
        result.blocks = static_cast<long>(world.blocks.size());
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    return result;
}

}  // namespace mapgen
