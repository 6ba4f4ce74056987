/*
 * Checks the map's geocoding, search and routing against answers that can be worked out by hand. A
 * small world is assembled, written to a sandbox file and opened again through MapWorld, so the
 * searches run on known streets, places and distances. Routes over it are compared with a second,
 * simpler shortest-path search on the same graph. Coordinate conversions are compared with fixed
 * values and then inverted. The last tests run on the shared world and assert names, prefixes and
 * ranges rather than exact figures.
 */
#include "platform/services/map/MapSearchEngine.h"

#include <gtest/gtest.h>

#include <limits>
#include <queue>

#include "platform/services/map/CoordinateConversion.h"
#include "platform/services/map/MapWorld.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/TinyMapWorld.h"

namespace {

using platform::map::GeoPoint;

// A 3 x 3 grid of crossings 0.005 degrees apart in 甲城, its streets by class, one of them one
// way, and a second city 乙城 joined by an expressway.
class TinyWorldTest : public kelotest::PlatformTest {
protected:
    // i counts crossings eastward and j northward, while GeoPoint takes the latitude first:
    // grid(2, 1) is {30.005, 120.010}.
    static GeoPoint grid(int i, int j) { return {30.0 + 0.005 * j, 120.0 + 0.005 * i}; }

    void SetUp() override {
        PlatformTest::SetUp();
        kelotest::TinyMapWorld w;
        w.addCity(1001, "甲城", "测试省", {30.005, 120.005}, 3000);
        w.addCity(1002, "乙城", "测试省", {30.5, 120.5}, 3000, false);
        const long east = w.addDistrict(1001, "东区", {30.005, 120.01});
        w.addDistrict(1001, "西区", {30.005, 119.999});
        w.addDistrict(1002, "城区", {30.5, 120.5});
        const char* horizontal[] = {"一路", "二路", "三路"};
        const char* vertical[] = {"甲街", "乙街", "丙街"};
        for (int j = 0; j < 3; ++j) w.addRoad(1001, horizontal[j], j == 1 ? 2 : 4, {grid(0, j), grid(1, j), grid(2, j)});
        // The points run from south to north, so the one-way flag on 乙街 (i == 1) permits northward
        // travel and bars southward.
        for (int i = 0; i < 3; ++i) w.addRoad(1001, vertical[i], 4, {grid(i, 0), grid(i, 1), grid(i, 2)}, i == 1);
        w.addRoad(1002, "乙城大道", 2, {{30.5, 120.49}, {30.5, 120.5}, {30.5, 120.51}});
        // The first point is the crossing grid(2, 2) and the last is the west end of 乙城大道; these
        // shared points connect the two cities.
        w.addRoad(0, "甲乙高速", 0, {grid(2, 2), {30.3, 120.3}, {30.5, 120.49}});
        // Neither the insertion order nor the uids follow the expected search ranking (u3, u2, u1,
        // u5, u4), so a search that forgot to sort would fail.
        w.addPlace(1001, "u3", "医院", "医院", "东区一路1号", {30.0001, 120.0005}, east);
        w.addPlace(1001, "u1", "第一医院", "医院", "东区一路3号", {30.0001, 120.004}, east);
        w.addPlace(1001, "u2", "医院路小学", "学校", "东区二路5号", {30.0051, 120.002}, east);
        w.addPlace(1001, "u4", "光明超市", "购物", "东区医院街7号", {30.0099, 120.006}, east);
        w.addPlace(1001, "u5", "人民医院", "医院", "东区三路9号", {30.0099, 120.002}, east);
        path_ = sandboxPath("tiny-world.sqlite");
        w.write(path_);
        world_ = platform::map::MapWorld::open(path_);
    }

    // Travel time between two nodes by a plain Dijkstra over the world's graph.
    double plainDijkstra(GeoPoint from, GeoPoint to) {
        // Both points must be nodes of the graph, as the grid's crossings are. There is no
        // heuristic here, so a mistake in the engine's A* estimate cannot hide in the expected
        // value.
        const auto& g = world_->graph();
        auto nodeAt = [&](GeoPoint p) {
            for (std::size_t k = 0; k < g.nodes.size(); ++k)
                if (std::fabs(g.nodes[k].lat - p.lat) < 1e-7 && std::fabs(g.nodes[k].lon - p.lon) < 1e-7) return static_cast<int>(k);
            return -1;
        };
        const int a = nodeAt(from), b = nodeAt(to);
        // Infinity marks a node not reached yet, and is also the result when no path leads to the
        // target.
        std::vector<double> dist(g.nodes.size(), std::numeric_limits<double>::infinity());
        std::priority_queue<std::pair<double, int>, std::vector<std::pair<double, int>>, std::greater<>> q;
        dist[static_cast<std::size_t>(a)] = 0;
        q.push({0, a});
        while (!q.empty()) {
            auto [d, n] = q.top();
            q.pop();
            // A node is pushed again whenever its time improves, and the older entry stays queued.
            // After pushes of 90 s and then 70 s for one node, the 70 comes out first and the 90
            // is dropped here.
            if (d > dist[static_cast<std::size_t>(n)]) continue;
            for (const auto& [e, forward] : g.out[static_cast<std::size_t>(n)]) {
                const auto& edge = g.edges[static_cast<std::size_t>(e)];
                // An edge can be left from either end; the flag says which, and so which end comes
                // next.
                const int next = forward ? edge.to : edge.from;
                if (d + edge.seconds < dist[static_cast<std::size_t>(next)]) {
                    dist[static_cast<std::size_t>(next)] = d + edge.seconds;
                    q.push({dist[static_cast<std::size_t>(next)], next});
                }
            }
        }
        return dist[static_cast<std::size_t>(b)];
    }

    std::string path_;
    std::shared_ptr<platform::map::MapWorld> world_;
};

// Covers the 72 ordered pairs of distinct crossings (9 x 9 less 9). Travel times are compared
// instead of streets, because several paths on a regular grid can take equally long.
TEST_F(TinyWorldTest, RoutesAreThePlainDijkstraPaths) {
    for (int i0 = 0; i0 < 3; ++i0)
        for (int j0 = 0; j0 < 3; ++j0)
            for (int i1 = 0; i1 < 3; ++i1)
                for (int j1 = 0; j1 < 3; ++j1) {
                    if (i0 == i1 && j0 == j1) continue;
                    const auto route = platform::map::drivingRoute(*world_, grid(i0, j0), grid(i1, j1));
                    ASSERT_TRUE(route.found);
                    EXPECT_NEAR(route.seconds, plainDijkstra(grid(i0, j0), grid(i1, j1)), 1e-6)
                        << i0 << j0 << " -> " << i1 << j1;
                    // The steps join up, from the start to the end.
                    EXPECT_NEAR(route.steps.front().points.front().lat, grid(i0, j0).lat, 1e-7);
                    EXPECT_NEAR(route.steps.back().points.back().lon, grid(i1, j1).lon, 1e-7);
                    for (std::size_t s = 1; s < route.steps.size(); ++s) {
                        EXPECT_NE(route.steps[s].roadId, route.steps[s - 1].roadId) << "a step is a run of one road";
                        EXPECT_NEAR(route.steps[s].points.front().lat, route.steps[s - 1].points.back().lat, 1e-7);
                    }
                }
}

TEST_F(TinyWorldTest, OneWayStreetsAndTheFastRoad) {
    // 乙街 runs north only: going south along it is a detour over 二路's neighbours.
    const auto north = platform::map::drivingRoute(*world_, grid(1, 0), grid(1, 2));
    ASSERT_EQ(north.steps.size(), 1u);
    EXPECT_EQ(north.steps[0].roadName, "乙街");
    const auto south = platform::map::drivingRoute(*world_, grid(1, 2), grid(1, 0));
    // The way round needs a block sideways on 三路, two blocks south on 甲街 or 丙街 and a block back on
    // 一路. That adds two blocks of about 480 m to the 1.1 km of the northward run.
    ASSERT_TRUE(south.found);
    for (const auto& s : south.steps) EXPECT_NE(s.roadName, "乙街");
    // From the middle of 一路 to the middle of 三路: by the middle street is barred, so round.
    EXPECT_GT(south.metres, north.metres);
    // Between two feet on one road: a single step between them.
    const auto along = platform::map::drivingRoute(*world_, {30.0002, 120.001}, {30.0002, 120.008});
    // The points lie on either side of the middle crossing at 120.005. Passing it must not split
    // the step, since the road stays the same.
    ASSERT_EQ(along.steps.size(), 1u);
    EXPECT_EQ(along.steps[0].roadName, "一路");
    // The length runs between the feet at latitude 30.0, about 674 m; the 22 m from each point to
    // the road are left out.
    EXPECT_NEAR(along.metres, platform::map::groundDistance({30.0, 120.001}, {30.0, 120.008}), 0.5);
}

TEST_F(TinyWorldTest, NothingWithinAKilometreIsNoRoute) {
    // First the start, then the end is too far from a road: longitude 120.05 is almost 4 km east
    // of the grid's edge, and the expressway passes more than 3 km away.
    EXPECT_FALSE(platform::map::drivingRoute(*world_, {30.0, 120.05}, grid(0, 0)).found);
    EXPECT_FALSE(platform::map::drivingRoute(*world_, grid(0, 0), {29.0, 119.0}).found);
    // To the other city: over the expressway.
    const auto far = platform::map::drivingRoute(*world_, grid(0, 0), {30.5, 120.51});
    ASSERT_TRUE(far.found);
    bool expressway = false;
    for (const auto& s : far.steps) expressway = expressway || s.roadName == "甲乙高速";
    EXPECT_TRUE(expressway);
    // The expressway stops at the west end of 乙城大道 and the target is its east end, so the last
    // stretch must be on that street.
    EXPECT_EQ(far.steps.back().roadName, "乙城大道");
}

TEST_F(TinyWorldTest, ReverseGeocodeNamesRoadNumberDistrictAndNearbyPlaces) {
    // 4 m north of 一路, 222 m from its start: left of its drawing direction, odd numbers.
    const auto a = platform::map::reverseGeocode(*world_, {30.00004, 120.0023});
    ASSERT_TRUE(a.found);
    EXPECT_EQ(a.province, "测试省");
    EXPECT_EQ(a.city, "甲城市");
    // The district centres share a latitude; longitude 120.0023 is 0.0033 degrees from 西区's and
    // 0.0077 from 东区's, so 西区 is nearer.
    EXPECT_EQ(a.district, "西区");
    EXPECT_EQ(a.street, "一路");
    EXPECT_EQ(a.streetNumber, "23号");
    EXPECT_EQ(a.address, "测试省甲城市西区一路23号");
    ASSERT_GE(a.places.size(), 2u);
    // 第一医院 is about 164 m to the east and 医院 about 173 m to the west, so a small error in distance
    // would swap them.
    EXPECT_EQ(a.places[0].name, "第一医院");  // nearest first
    for (std::size_t k = 1; k < a.places.size(); ++k) EXPECT_LE(a.places[k - 1].distance, a.places[k].distance);
    // South of it: the even side.
    EXPECT_EQ(platform::map::reverseGeocode(*world_, {29.99996, 120.0023}).streetNumber, "24号");
    // Outside every city's radius: not found.
    EXPECT_FALSE(platform::map::reverseGeocode(*world_, {25.0, 125.0}).found);
}

TEST_F(TinyWorldTest, PlaceSearchRanksAndPages) {
    // 第一医院 and 人民医院 both hold the keyword inside the name; they are about 550 m and 620 m from the
    // centre, which decides their order. 光明超市 matches by its address alone.
    const auto r = platform::map::searchPlaces(*world_, "医院", "甲城", 0, 10);
    std::vector<std::string> names;
    for (const auto& p : r.places) names.push_back(p.name);
    // Exact, then prefixes, then names that hold it (nearer the centre first), then addresses.
    EXPECT_EQ(names, (std::vector<std::string>{"医院", "医院路小学", "第一医院", "人民医院", "光明超市"}));
    EXPECT_EQ(r.total, 5);
    EXPECT_EQ(r.pageCount, 1);
    const auto page = platform::map::searchPlaces(*world_, "医院", "甲城市", 1, 2);
    EXPECT_EQ(page.total, 5);
    // Five results at two a page make three pages; page index 1 holds the third and fourth, and
    // index 2 the single one left.
    EXPECT_EQ(page.pageCount, 3);
    ASSERT_EQ(page.places.size(), 2u);
    EXPECT_EQ(page.places[0].name, "第一医院");
    EXPECT_EQ(platform::map::searchPlaces(*world_, "医院", "甲城", 2, 2).places.size(), 1u);
    EXPECT_TRUE(platform::map::searchPlaces(*world_, "", "甲城", 0, 10).places.empty());
    EXPECT_EQ(platform::map::searchPlaces(*world_, "医院", "丙城", 0, 10).total, 0);
    EXPECT_EQ(platform::map::searchPlaces(*world_, "医院", "全国", 0, 10).total, 5);
}

TEST(MapCoordinates, WgsToBd09KnownAnswers) {
    struct Case {
        CLLocationCoordinate2D wgs, gcj, bd;
    };
    // Computed apart (a separate script of the published formulas).
    const Case cases[] = {
        {{39.9042, 116.4074}, {39.905603343, 116.413642254}, {39.911865336, 116.420046330}},
        {{31.2304, 121.4737}, {31.228457738, 121.478223059}, {31.234310594, 121.484781469}},
        {{22.5431, 114.0579}, {22.540382814, 114.063013999}, {22.546041559, 114.069563987}},
    };
    for (const auto& c : cases) {
        // The GCJ-02 stage is checked on its own first, so a failure shows whether it or the BD-09
        // step is wrong.
        const auto gcj = platform::map::wgs84ToGcj02(c.wgs);
        EXPECT_NEAR(gcj.latitude, c.gcj.latitude, 1e-8);
        EXPECT_NEAR(gcj.longitude, c.gcj.longitude, 1e-8);
        const auto bd = platform::map::wgs84ToBd09(c.wgs);
        EXPECT_NEAR(bd.latitude, c.bd.latitude, 1e-6);
        EXPECT_NEAR(bd.longitude, c.bd.longitude, 1e-6);
        // The SDK's encoded form and back.
        const auto decoded = BMKCoorDictionaryDecode(BMKConvertBaiduCoorFrom(c.wgs, BMK_COORDTYPE_GPS));
        EXPECT_NEAR(decoded.latitude, bd.latitude, 1e-9);
        EXPECT_NEAR(decoded.longitude, bd.longitude, 1e-9);
        // The iterative inverse.
        const auto back = platform::map::bd09ToWgs84(bd);
        // The way back must land within 1e-7 degrees, about a centimetre, which bounds the error
        // left when the iteration stops.
        EXPECT_NEAR(back.latitude, c.wgs.latitude, 1e-7);
        EXPECT_NEAR(back.longitude, c.wgs.longitude, 1e-7);
    }
    // Outside the mainland box only the BD-09 offset applies.
    const auto tokyo = platform::map::wgs84ToGcj02({35.68, 139.76});
    EXPECT_DOUBLE_EQ(tokyo.latitude, 35.68);
    EXPECT_EQ(BMKCoorDictionaryDecode({}).latitude, 0);
}

// The committed world: geocoding and search in a detailed city, routes between cities.
class RealWorldTest : public kelotest::PlatformTest {
protected:
    std::shared_ptr<platform::map::MapWorld> world() { return platform::map::MapWorld::shared(); }
};

TEST_F(RealWorldTest, LandmarksGeocodeToThemselvesAndHospitalsAreFound) {
    auto station = platform::map::findPlace(*world(), "北京西站");
    ASSERT_TRUE(station);
    EXPECT_EQ(station->city, "北京市");
    const auto address = platform::map::reverseGeocode(*world(), station->at);
    ASSERT_TRUE(address.found);
    ASSERT_FALSE(address.places.empty());
    // The point asked about is the station's own position, at distance 0, so it must head the
    // nearest-first list.
    EXPECT_EQ(address.places[0].name, "北京西站");
    EXPECT_EQ(address.province, "北京市");
    EXPECT_EQ(address.address.rfind("北京市", 0), 0u);
    // Province and city have the same name here, and the address must give it once.
    EXPECT_EQ(address.address.find("北京市北京市"), std::string::npos);
    EXPECT_FALSE(address.street.empty());
    const auto hospitals = platform::map::searchPlaces(*world(), "医院", "北京", 0, 10);
    EXPECT_GT(hospitals.total, 10);
    // More than ten hospitals match and name matches rank before address matches, so this page of
    // ten should hold names alone.
    for (const auto& p : hospitals.places) EXPECT_NE(p.name.find("医院"), std::string::npos) << p.name;
    // Open sea east of Shanghai: nothing.
    EXPECT_FALSE(platform::map::reverseGeocode(*world(), {31.0, 124.0}).found);
}

TEST_F(RealWorldTest, AnIntercityRouteTakesTheExpressway) {
    auto a = platform::map::findPlace(*world(), "北京西站");
    auto b = platform::map::findPlace(*world(), "天津站");
    ASSERT_TRUE(a && b);
    const auto route = platform::map::drivingRoute(*world(), a->at, b->at);
    ASSERT_TRUE(route.found);
    bool expressway = false;
    for (const auto& s : route.steps) expressway = expressway || s.roadName.find("高速") != std::string::npos;
    EXPECT_TRUE(expressway);
    // Loose bounds in metres catch a wrong unit or a wild detour without tying the test to exact
    // road data.
    EXPECT_GT(route.metres, 100000);
    EXPECT_LT(route.metres, 200000);
}

}  // namespace
