#pragma once
// Geometry of the map: BD-09 coordinates in degrees, their Web Mercator projection (a point of
// the whole world at zoom z is 256 * 2^z points wide), distances on the ground and the helpers
// that search and drawing share.

#include <cmath>
#include <cstdint>
#include <vector>

namespace platform::map {

struct GeoPoint {
    double lat = 0;
    double lon = 0;
};

// The projected world: x and y in 0...1, y down.
struct WorldPoint {
    double x = 0;
    double y = 0;
};

struct GeoBox {
    double minLat = 90, minLon = 180, maxLat = -90, maxLon = -180;
    void add(GeoPoint p) {
        minLat = std::min(minLat, p.lat);
        maxLat = std::max(maxLat, p.lat);
        minLon = std::min(minLon, p.lon);
        maxLon = std::max(maxLon, p.lon);
    }
    bool empty() const { return minLat > maxLat; }
    bool intersects(const GeoBox& o) const {
        return !(o.minLat > maxLat || o.maxLat < minLat || o.minLon > maxLon || o.maxLon < minLon);
    }
    bool contains(GeoPoint p) const { return p.lat >= minLat && p.lat <= maxLat && p.lon >= minLon && p.lon <= maxLon; }
    GeoBox expanded(double degreesLat, double degreesLon) const {
        return {minLat - degreesLat, minLon - degreesLon, maxLat + degreesLat, maxLon + degreesLon};
    }
};

inline constexpr double kMapTileSize = 256;
inline constexpr double kMapMinZoom = 3;
inline constexpr double kMapMaxZoom = 21;
// Web Mercator's latitude limit.
inline constexpr double kMapMaxLatitude = 85.05112878;

WorldPoint project(GeoPoint p);
GeoPoint unproject(WorldPoint w);
// Points per world unit at a zoom.
inline double worldScale(double zoom) { return kMapTileSize * std::exp2(zoom); }

// Metres on the ground (haversine, mean earth radius).
double groundDistance(GeoPoint a, GeoPoint b);
// Metres per degree of longitude at a latitude.
double metresPerDegreeLon(double lat);
inline constexpr double kMetresPerDegreeLat = 110574.0;

// A local plane in metres around a reference point (fine within a city).
struct LocalPlane {
    GeoPoint origin;
    double mLon = 1;
    explicit LocalPlane(GeoPoint o) : origin(o), mLon(metresPerDegreeLon(o.lat)) {}
    double x(GeoPoint p) const { return (p.lon - origin.lon) * mLon; }
    double y(GeoPoint p) const { return (p.lat - origin.lat) * kMetresPerDegreeLat; }
};

struct SegmentProjection {
    double distance = 0;  // metres
    double t = 0;         // 0...1 along the segment
    bool left = false;    // the point lies left of a -> b
    GeoPoint foot;
};
// The nearest point of segment ab to p, measured on the local plane of p.
SegmentProjection projectOnSegment(GeoPoint p, GeoPoint a, GeoPoint b);

// Even-odd test.
bool polygonContains(const std::vector<GeoPoint>& polygon, GeoPoint p);

}  // namespace platform::map
