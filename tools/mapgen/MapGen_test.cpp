/*
 * Checks the generator in two ways: two plain tests run mapgen::generate themselves and write into
 * the temporary directory, while the fixture tests put SQL questions to the committed world. The
 * digest test links the two, since what the fixture tests find says something about the generator
 * only while the committed rows equal a fresh run's. The fixture opens its own read-only
 * connection for each test and gives back each column as text, so the tests compare strings or
 * convert with std::stol and std::stod.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/mapgen/MapGen.h"

namespace {

// Paths start at KELO_SOURCE_DIR, or at the working directory when it is unset. The null test
// matters, as a std::string must not be built from a null pointer.
std::string mapgenSourcePath(const std::string& relative) {
    const char* root = std::getenv("KELO_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + relative;
}

// A missing file gives an empty text, on which parse throws, so the test fails instead of going on
// without input.
nlohmann::json mapgenReadJson(const std::string& relative) {
    std::ifstream in(mapgenSourcePath(relative));
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

// The committed world, read-only, with a helper for single-column queries.
class CommittedWorld : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here makes gtest skip the test body but still run TearDown, which
        // closes the handle SQLite usually gives even when opening fails.
        ASSERT_EQ(sqlite3_open_v2(mapgenSourcePath("resources/map/world.sqlite").c_str(), &db_, SQLITE_OPEN_READONLY,
                                  nullptr),
                  SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(db_); }

    // Every row of the query as texts.
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* s = nullptr;
        // A query that does not compile fails the test and leaves s null: the loop is then
        // skipped, finalizing null does nothing, and the caller gets no rows.
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const unsigned char* t = sqlite3_column_text(s, c);
                // SQL NULL becomes an empty text, so callers cannot tell the two apart.
                row.push_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(s);
        return out;
    }

    sqlite3* db_ = nullptr;
};

TEST(MapGen, AFreshRunGivesTheCommittedWorld) {
    // The process id keeps test runs going on at the same time from writing the same file.
    const auto out = std::filesystem::temp_directory_path() / ("kelo-mapgen-" + std::to_string(::getpid()) + ".sqlite");
    const auto result = mapgen::generate(mapgenSourcePath("resources/map/cities.json"),
                                         mapgenSourcePath("resources/map/mapgen.json"), out.string());
    ASSERT_TRUE(result.ok) << result.error;
    std::string error;
    const auto fresh = mapgen::canonicalDigest(out.string(), &error);
    ASSERT_TRUE(fresh) << error;
    const auto committed = mapgen::canonicalDigest(mapgenSourcePath("resources/map/world.sqlite"), &error);
    ASSERT_TRUE(committed) << error;
    EXPECT_EQ(*fresh, *committed) << "resources/map/world.sqlite is not what the generator makes from its inputs; "
                                     "run build/tools/mapgen/kelo-mapgen from the repository root and commit the file";
    std::filesystem::remove(out);
    // The committed file stays small.
    EXPECT_LT(std::filesystem::file_size(mapgenSourcePath("resources/map/world.sqlite")), 5u * 1024 * 1024);
}

TEST(MapGen, BadInputIsReportedNotWritten) {
    const auto dir = std::filesystem::temp_directory_path() / ("kelo-mapgen-bad-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // This is valid JSON, but the city has no lat or lon. The temporary stream closes at the end
    // of the statement, so the text is on disk before generate reads it.
    std::ofstream(dir / "cities.json") << R"([{"id": 1, "city_name": "甲"}])";
    const auto result = mapgen::generate((dir / "cities.json").string(), mapgenSourcePath("resources/map/mapgen.json"),
                                         (dir / "world.sqlite").string());
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    // Here the city list does not exist at all, a failure to read rather than a failure of
    // content.
    EXPECT_FALSE(mapgen::generate((dir / "missing.json").string(), mapgenSourcePath("resources/map/mapgen.json"),
                                  (dir / "world.sqlite").string())
                     .ok);
    std::filesystem::remove_all(dir);
}

TEST_F(CommittedWorld, EveryCityIsOneRoadNetworkJoinedToTheExpressways) {
    std::map<long, long> parent;
    // Gives the root of a's set in a union-find, linking each visited node to its grandparent on
    // the way to keep later searches short. With 1 under 2 and 2 under the root 3, find(1) puts 1
    // directly under 3 and returns 3.
    auto find = [&](long a) {
        while (parent[a] != a) a = parent[a] = parent[parent[a]];
        return a;
    };
    std::map<long, long> cityOfNode;
    for (const auto& r : rows("SELECT id, city_id FROM nodes")) {
        // Each node starts as the root of its own set; the edges below then merge the sets.
        parent[std::stol(r[0])] = std::stol(r[0]);
        cityOfNode[std::stol(r[0])] = std::stol(r[1]);
    }
    std::set<long> expresswayEnds;
    for (const auto& r : rows("SELECT e.from_node, e.to_node, rd.class FROM edges e JOIN roads rd ON rd.id = e.road_id")) {
        const long a = std::stol(r[0]), b = std::stol(r[1]);
        // Direction is ignored, so a one-way edge joins its ends too. The test shows that the
        // network hangs together, not that each node can be driven to from each other one.
        parent[find(a)] = find(b);
        if (r[2] == "0") {
            expresswayEnds.insert(a);
            expresswayEnds.insert(b);
        }
    }
    std::set<long> components, citiesWithExpressway;
    for (const auto& [node, city] : cityOfNode) {
        // Counts the distinct roots over the nodes of all cities, so a single component means that
        // the cities are connected with each other as well. A node without edges would remain its
        // own root and add one.
        components.insert(find(node));
        if (expresswayEnds.count(node)) citiesWithExpressway.insert(city);
    }
    EXPECT_EQ(components.size(), 1u) << "the road network falls apart";
    const auto cities = rows("SELECT id, short_name FROM cities");
    for (const auto& c : cities) EXPECT_TRUE(citiesWithExpressway.count(std::stol(c[0]))) << c[1] << " has no expressway";
    // No city keeps nodes without a road.
    EXPECT_EQ(rows("SELECT count(*) FROM nodes WHERE id NOT IN (SELECT from_node FROM edges UNION SELECT to_node FROM "
                   "edges)")[0][0],
              "0");
}

TEST_F(CommittedWorld, PlacesHaveUniqueNamesADistrictAndAnAddress) {
    // The grouping includes the city, so two cities may use the same name.
    EXPECT_EQ(rows("SELECT count(*) FROM (SELECT city_id, name FROM places GROUP BY city_id, name HAVING count(*) > 1)")[0][0],
              "0");
    // The LEFT JOIN keeps a place whose district row is missing, so one count covers both that
    // case and a district of another city.
    EXPECT_EQ(rows("SELECT count(*) FROM places p LEFT JOIN districts d ON d.id = p.district_id "
                   "WHERE d.id IS NULL OR d.city_id != p.city_id")[0][0],
              "0");
    for (const auto& r : rows("SELECT p.name, p.address, rd.name, d.name, p.house_number FROM places p JOIN roads rd "
                              "ON rd.id = p.road_id JOIN districts d ON d.id = p.district_id WHERE rd.city_id = p.city_id")) {
        // An address is district, road, number and 号 without separators: 甲区, 乙路 and 12 give
        // 甲区乙路12号.
        EXPECT_EQ(r[1], r[3] + r[2] + r[4] + "号") << r[0];
    }
    EXPECT_EQ(rows("SELECT count(*) FROM places p JOIN roads rd ON rd.id = p.road_id WHERE rd.city_id != p.city_id")[0][0],
              "0");
    // Every detailed city has plenty to find; hospitals among them.
    for (const auto& r : rows("SELECT c.short_name, count(p.id), sum(p.name LIKE '%医院%') FROM cities c JOIN places p "
                              "ON p.city_id = c.id WHERE c.detailed = 1 GROUP BY c.id")) {
        // Both bounds are strict: 501 places and 6 hospitals are the least that pass. LIKE yields
        // 1 or 0, so its sum counts the matching names.
        EXPECT_GT(std::stol(r[1]), 500) << r[0];
        EXPECT_GT(std::stol(r[2]), 5) << r[0];
    }
}

TEST_F(CommittedWorld, LandmarksStandWhereTheInputSays) {
    const auto input = mapgenReadJson("resources/map/mapgen.json");
    const auto cities = mapgenReadJson("resources/map/cities.json");
    std::map<std::string, nlohmann::json> byName;
    for (const auto& c : cities) byName[c.at("city_name").get<std::string>()] = c;
    int checked = 0;
    for (const auto& d : input.at("detailed_cities")) {
        // at() throws for a detailed city that cities.json lacks, which fails the test.
        const auto& city = byName.at(d.at("city").get<std::string>());
        const double lat0 = city.at("lat").get<double>(), lon0 = city.at("lon").get<double>();
        // Metres in a degree of longitude shrink with the cosine of the latitude: 111320 at the
        // equator, about 55660 at 60 degrees.
        const double mLon = 111320.0 * std::cos(lat0 * M_PI / 180.0);
        for (const auto& l : d.at("landmarks")) {
            const auto found = rows("SELECT p.lat, p.lon, p.category, p.landmark FROM places p JOIN cities c ON c.id = "
                                    "p.city_id WHERE c.short_name = '" +
                                    d.at("city").get<std::string>() + "' AND p.name = '" + l.at("name").get<std::string>() + "'");
            // Must be fatal, because the lines below index found[0].
            ASSERT_EQ(found.size(), 1u) << l.at("name");
            const double lat = std::stod(found[0][0]) * 1e-6, lon = std::stod(found[0][1]) * 1e-6;
            // dy and dx are metres north and east of the city's own point. A dy of 1000 is about
            // 0.009044 degrees, stored as 9044, which comes back as 1000.03 m; rounding to
            // micro-degrees thus stays far inside the 1 m allowed.
            EXPECT_NEAR((lat - lat0) * 110574.0, l.at("dy").get<double>(), 1.0) << l.at("name");
            EXPECT_NEAR((lon - lon0) * mLon, l.at("dx").get<double>(), 1.0) << l.at("name");
            EXPECT_EQ(found[0][2], l.at("category").get<std::string>());
            EXPECT_EQ(found[0][3], "1");
            ++checked;
        }
    }
    // Keeps the test from passing because the input lists few or no landmarks.
    EXPECT_GT(checked, 20);
    // A light city has its station and hospital.
    EXPECT_EQ(rows("SELECT count(*) FROM places p JOIN cities c ON c.id = p.city_id WHERE c.short_name = '扬州' AND "
                   "p.name IN ('扬州站', '扬州市人民医院')")[0][0],
              "2");
}

// In the last query both sides of != are 0 or 1, so a road is counted when its class is above 0
// and it has no numbering, or when its class is 0 and it has one.
TEST_F(CommittedWorld, OneWayRoadsRunTheWayTheyAreDrawn) {
    // A one-way road's edges go from its lower point to its higher one.
    EXPECT_EQ(rows("SELECT count(*) FROM edges WHERE oneway = 1 AND last_point <= first_point")[0][0], "0");
    // Without any one-way road the check above would pass on nothing.
    EXPECT_GT(std::stol(rows("SELECT count(*) FROM roads WHERE oneway = 1")[0][0]), 0);
    // Every city road has its numbering; expressways have none.
    EXPECT_EQ(rows("SELECT count(*) FROM roads r LEFT JOIN house_numbers h ON h.road_id = r.id WHERE (r.class > 0) != "
                   "(h.road_id IS NOT NULL)")[0][0],
              "0");
}

}  // namespace
