/*
 * Holds the map's projection and its distance and hit-test calculations, as pure functions over
 * degrees.
 */
#include "platform/services/map/MapGeometry.h"

#include <algorithm>

namespace platform::map {

WorldPoint project(GeoPoint p) {
    // Clamped because the projection runs to infinity at the poles. Latitude 0 gives y = 0.5, the
    // upper limit gives about 0.
    const double lat = std::clamp(p.lat, -kMapMaxLatitude, kMapMaxLatitude) * M_PI / 180.0;
    return {(p.lon + 180.0) / 360.0, (1.0 - std::asinh(std::tan(lat)) / M_PI) / 2.0};
}

GeoPoint unproject(WorldPoint w) {
    const double lat = std::atan(std::sinh(M_PI * (1.0 - 2.0 * w.y))) * 180.0 / M_PI;
    return {lat, w.x * 360.0 - 180.0};
}

double groundDistance(GeoPoint a, GeoPoint b) {
    constexpr double kRadius = 6371008.8;
    constexpr double kRad = M_PI / 180.0;
    const double dLat = (b.lat - a.lat) * kRad, dLon = (b.lon - a.lon) * kRad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.lat * kRad) * std::cos(b.lat * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root just above 1, where asin gives NaN.
    return 2 * kRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

double metresPerDegreeLon(double lat) { return 111320.0 * std::cos(lat * M_PI / 180.0); }

SegmentProjection projectOnSegment(GeoPoint p, GeoPoint a, GeoPoint b) {
    const LocalPlane plane(p);
    const double ax = plane.x(a), ay = plane.y(a), bx = plane.x(b), by = plane.y(b);
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // p is the plane's origin, so -a is the vector from a to p. A segment of no length takes t =
    // 0, its start.
    double t = len2 > 0 ? (-ax * dx - ay * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double fx = ax + t * dx, fy = ay + t * dy;
    SegmentProjection out;
    out.distance = std::sqrt(fx * fx + fy * fy);
    out.t = t;
    // Cross product: from (1,-1) to (1,1) it is 2, so p lies left.
    out.left = dx * (0 - ay) - dy * (0 - ax) > 0;
    out.foot = {a.lat + t * (b.lat - a.lat), a.lon + t * (b.lon - a.lon)};
    return out;
}

bool polygonContains(const std::vector<GeoPoint>& polygon, GeoPoint p) {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const auto& a = polygon[i];
        const auto& b = polygon[j];
        // Edges of constant latitude fail the first test, which also keeps the division from
        // dividing by zero.
        if ((a.lat > p.lat) != (b.lat > p.lat) && p.lon < (b.lon - a.lon) * (p.lat - a.lat) / (b.lat - a.lat) + a.lon)
            inside = !inside;
    }
    return inside;
}

}  // namespace platform::map
