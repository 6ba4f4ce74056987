/*
 * Collects a small map in memory and writes it out as an SQLite world file. The add methods append
 * to vectors, and addRoad also derives the graph: it turns points into shared nodes through node()
 * and joins neighbours with edges. Nothing touches the disk until write(), which replaces the file
 * at the path and fills it in one transaction. Coordinates are stored as whole millionths of a
 * degree, both in columns and in the packed outlines. Ids returned by one add method are passed to
 * later ones, so a city comes before its roads and a district before its places.
 */
#pragma once
// A hand-made map world for engine tests: cities, roads (each point a graph node, shared by
// roads that meet there), districts and places, written in the world file's schema
// (platform/services/map/WorldSchema.h). Header-only: used by the test programs that link the
// services.
//
//     kelotest::TinyMapWorld w;
//     int city = w.addCity(1001, "甲城", "测试省", {30.0, 120.0}, 5000);
//     w.addRoad(city, "一路", 4, {{30.0, 120.0}, {30.0, 120.005}});
//     w.write(path);

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/services/map/MapGeometry.h"
#include "platform/services/map/WorldSchema.h"

namespace kelotest {

class TinyMapWorld {
public:
    using GeoPoint = platform::map::GeoPoint;

    int addCity(int id, const std::string& shortName, const std::string& province, GeoPoint centre, int radiusM,
                bool detailed = true) {
        // The caller picks the city id, unlike districts and roads, which are numbered from 1 in
        // the order they are added.
        cities_.push_back({id, shortName, province, centre, radiusM, detailed});
        return id;
    }
    long addDistrict(int city, const std::string& name, GeoPoint at) {
        districts_.push_back({static_cast<long>(districts_.size()) + 1, city, name, at});
        return districts_.back().id;
    }
    // Every point becomes a node; consecutive points an edge. City 0: an expressway.
    long addRoad(int city, const std::string& name, int cls, const std::vector<GeoPoint>& points, bool oneway = false,
                 bool panorama = true) {
        Road r{static_cast<long>(roads_.size()) + 1, city, name, cls, oneway, panorama, points};
        roads_.push_back(r);
        // Written as k + 1 < size so that an empty list doesn't wrap the unsigned size; fewer than
        // two points give no node and no edge.
        for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            const double metres = platform::map::groundDistance(points[k], points[k + 1]);
            // One edge per segment, in drawing order, even for a two-way road: direction is left
            // to the oneway flag. The indexes k and k + 1 point into the road's own points, and
            // the length is in tenths of a metre, so 12.34 m is stored as 123. Braced
            // initialisation runs left to right, so the start point gets its node id before the
            // end point.
            edges_.push_back({r.id, node(city, points[k]), node(city, points[k + 1]), static_cast<int>(k),
                              static_cast<int>(k) + 1, std::llround(metres * 10), oneway});
        }
        return r.id;
    }
    // The default road 1 is the first road added, as road ids start there.
    void addPlace(int city, const std::string& uid, const std::string& name, const std::string& category,
                  const std::string& address, GeoPoint at, long district, long road = 1, int houseNumber = 1) {
        places_.push_back({uid, city, name, category, address, at, district, road, houseNumber});
    }
    void addBlock(int city, const std::vector<GeoPoint>& outline) { blocks_.push_back({city, outline}); }
    void addWater(int city, const std::string& name, const std::vector<GeoPoint>& outline) {
        water_.push_back({city, name, outline});
    }

    void write(const std::string& path) const {
        // An old file would still hold its tables and rows; a missing one is no problem, as the
        // result is ignored.
        std::remove(path.c_str());
        auto db = platform::SQLiteDatabase::open(path);
        // A failed ASSERT leaves this method but not the calling test, which runs on unless it
        // checks for fatal failures.
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec(platform::map::kWorldSchemaSQL));
        ASSERT_TRUE(db->exec("BEGIN"));
        for (const auto& c : cities_) {
            // Half the height and width of the city's bounding box in degrees. A degree of
            // longitude shrinks away from the equator, so its scale is taken at the centre's
            // latitude.
            const double dLat = c.radiusM / platform::map::kMetresPerDegreeLat;
            const double dLon = c.radiusM / platform::map::metresPerDegreeLon(c.centre.lat);
            // The full name is the short one plus a suffix: 甲城 is stored as 甲城市 beside 甲城.
            db->execute("INSERT INTO cities VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                        {c.id, c.id, c.shortName + "市", c.shortName, c.province, micro(c.centre.lat), micro(c.centre.lon),
                         c.radiusM, c.detailed ? 1 : 0, micro(c.centre.lat - dLat), micro(c.centre.lon - dLon),
                         micro(c.centre.lat + dLat), micro(c.centre.lon + dLon)});
        }
        for (const auto& d : districts_)
            db->execute("INSERT INTO districts VALUES(?,?,?,?,?)", {d.id, d.city, d.name, micro(d.at.lat), micro(d.at.lon)});
        for (const auto& r : roads_) {
            platform::map::GeoBox box;
            for (const auto& p : r.points) box.add(p);
            db->execute("INSERT INTO roads VALUES(?,?,?,?,?,?,?,?,?,?,?)",
                        {r.id, r.city, r.name, r.cls, r.oneway ? 1 : 0, r.panorama ? 1 : 0, blob(r.points),
                         micro(box.minLat), micro(box.minLon), micro(box.maxLat), micro(box.maxLon)});
            // Roads of class 0 or below get no house number row.
            if (r.cls > 0) db->execute("INSERT INTO house_numbers VALUES(?,20,1,2)", {r.id});
        }
        // The map runs in coordinate order, not id order, so the id comes from the stored node,
        // the one the edges refer to.
        for (const auto& [key, n] : nodes_) db->execute("INSERT INTO nodes VALUES(?,?,?,?)", {n.id, n.city, key.first, key.second});
        // Row ids restart at 1 for each of the tables below.
        long id = 0;
        for (const auto& e : edges_)
            db->execute("INSERT INTO edges VALUES(?,?,?,?,?,?,?,?)",
                        {++id, e.road, e.from, e.to, e.first, e.last, e.lengthDm, e.oneway ? 1 : 0});
        id = 0;
        for (const auto& p : places_)
            db->execute("INSERT INTO places VALUES(?,?,?,?,?,?,?,?,?,?,?,0)",
                        {++id, p.uid, p.city, p.name, p.category, p.address, micro(p.at.lat), micro(p.at.lon), p.district,
                         p.road, p.houseNumber});
        id = 0;
        for (const auto& b : blocks_) db->execute("INSERT INTO blocks VALUES(?,?,?)", {++id, b.city, blob(b.outline)});
        id = 0;
        for (const auto& w : water_)
            db->execute("INSERT INTO water VALUES(?,?,'river',?,?)", {++id, w.city, w.name, blob(w.outline)});
        // Indexes are built after the rows, so the inserts don't have to maintain them, and still
        // inside the transaction.
        ASSERT_TRUE(db->exec(platform::map::kWorldIndexesSQL));
        ASSERT_TRUE(db->exec("COMMIT"));
    }

    // Rounds instead of truncating, since a product such as 120.005 * 1e6 may land just below the
    // whole number 120005000.
    static std::int64_t micro(double degrees) { return std::llround(degrees * 1e6); }

private:
    struct City {
        int id;
        std::string shortName, province;
        GeoPoint centre;
        int radiusM;
        bool detailed;
    };
    struct District {
        long id;
        int city;
        std::string name;
        GeoPoint at;
    };
    struct Road {
        long id;
        int city;
        std::string name;
        int cls;
        bool oneway, panorama;
        std::vector<GeoPoint> points;
    };
    // The position isn't here: it is the key of nodes_.
    struct Node {
        long id;
        int city;
    };
    struct Edge {
        long road, from, to;
        int first, last;
        std::int64_t lengthDm;
        bool oneway;
    };
    struct Place {
        std::string uid;
        int city;
        std::string name, category, address;
        GeoPoint at;
        long district, road;
        int houseNumber;
    };
    struct Block {
        int city;
        std::vector<GeoPoint> outline;
    };
    struct Water {
        int city;
        std::string name;
        std::vector<GeoPoint> outline;
    };

    // Returns the node at a position, making it on first use. Points that round to the same
    // millionth of a degree share a node, which is how roads connect. The node keeps the city of
    // the road that created it, even when a road of another city meets it later.
    long node(int city, GeoPoint p) {
        const auto key = std::make_pair(micro(p.lat), micro(p.lon));
        auto it = nodes_.find(key);
        if (it != nodes_.end()) return it->second.id;
        // Taken before the insertion below, which changes the size.
        const long id = static_cast<long>(nodes_.size()) + 1;
        nodes_[key] = {id, city};
        return id;
    }
    // Packs points as 8 bytes apiece: latitude, then longitude, both 32-bit little-endian.
    // Latitude 30.0 becomes 30000000, or 0x01C9C380, written as 80 C3 C9 01.
    static NSData blob(const std::vector<GeoPoint>& pts) {
        std::vector<std::uint8_t> bytes;
        auto put = [&](std::int64_t v) {
            // Going through int32 to uint32 keeps the two's complement bits of negative degrees;
            // 180 degrees is 180000000, well within range.
            const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
            for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>((u >> (8 * b)) & 0xFF));
        };
        for (const auto& p : pts) {
            put(micro(p.lat));
            put(micro(p.lon));
        }
        return NSData(std::move(bytes));
    }

    std::vector<City> cities_;
    std::vector<District> districts_;
    std::vector<Road> roads_;
    std::map<std::pair<std::int64_t, std::int64_t>, Node> nodes_;
    std::vector<Edge> edges_;
    std::vector<Place> places_;
    std::vector<Block> blocks_;
    std::vector<Water> water_;
};

}  // namespace kelotest
