/*
 * Answers questions about the map world: the nearest road, the address of a point, places by
 * keyword or name, a driving route and whether a panorama exists. reverseGeocode, drivingRoute and
 * panoramaAvailable build on nearestRoad, whose hit names the road, the segment and the foot of
 * the point on it. The functions keep no state between calls and read everything from the MapWorld
 * they are given; its city data can be null, which each caller checks. Sorted results and equal
 * road distances are settled by an id, so answers do not depend on the order of storage.
 */
#include "platform/services/map/MapSearchEngine.h"

#include <algorithm>
#include <limits>
#include <queue>

#include "platform/services/map/MapWorld.h"

namespace platform::map {
namespace {

// Serves both as the reach of an address lookup and as the farthest a route's ends may lie from a
// road.
constexpr double kSearchNearMetres = 1000;
constexpr int kGeocodePlaces = 10;
constexpr double kPanoramaMetres = 30;

// A degree of longitude shrinks away from the equator, so the box spans more degrees east to west
// than north to south: about twice as many at latitude 60.
GeoBox boxAround(GeoPoint p, double metres) {
    const double dLat = metres / kMetresPerDegreeLat, dLon = metres / metresPerDegreeLon(p.lat);
    return {p.lat - dLat, p.lon - dLon, p.lat + dLat, p.lon + dLon};
}

// A null city gives an empty city name. What the distance is measured from is up to the caller:
// the point asked about, the city's centre, or simply 0.
PlaceResult placeResult(const WorldPlace& p, const WorldCity* city, double distance) {
    return {p.uid, p.name, p.address, p.category, city ? city->name : std::string(), p.at, distance};
}

// Metres along the road to the foot of a hit.
double alongRoad(const RoadHit& hit) {
    // along holds the running metres at each point of the road. Between entries of 100 and 160, a
    // foot at t = 0.25 lies at 115.
    const auto& r = *hit.road;
    const double segment = r.along[hit.segment + 1] - r.along[hit.segment];
    return r.along[hit.segment] + hit.projection.t * segment;
}

// The point at some metres along a road.
GeoPoint pointAlong(const WorldRoad& r, double metres) {
    metres = std::clamp(metres, 0.0, r.along.back());
    // Starts at 1 so that k - 1 is valid, which needs a road of at least two points. With along at
    // 0, 50 and 120, 85 metres stops at k = 2 and t = 35 / 70 = 0.5.
    std::size_t k = 1;
    while (k + 1 < r.along.size() && r.along[k] < metres) ++k;
    const double len = r.along[k] - r.along[k - 1];
    // Two points on the same spot make a segment of no length; t = 0 avoids dividing by it.
    const double t = len > 0 ? (metres - r.along[k - 1]) / len : 0;
    const auto& a = r.points[k - 1];
    const auto& b = r.points[k];
    return {a.lat + t * (b.lat - a.lat), a.lon + t * (b.lon - a.lon)};
}

// The road's points from one distance along it to another (backwards when to < from).
std::vector<GeoPoint> pointsBetween(const WorldRoad& r, double from, double to) {
    // Both ends are computed, and the comparisons below are strict so that an end falling on a
    // road point does not put that point in twice.
    std::vector<GeoPoint> out{pointAlong(r, from)};
    if (to >= from) {
        for (std::size_t k = 0; k < r.points.size(); ++k)
            if (r.along[k] > from && r.along[k] < to) out.push_back(r.points[k]);
    } else {
        // Counts down without letting the unsigned index wrap: the body sees the last index first
        // and 0 last.
        for (std::size_t k = r.points.size(); k-- > 0;)
            if (r.along[k] < from && r.along[k] > to) out.push_back(r.points[k]);
    }
    out.push_back(pointAlong(r, to));
    return out;
}

// Where a road hit lies on the graph: the edge that holds its segment and the metres from the
// edge's first point.
struct GraphSpot {
    // -1 means that no edge holds the hit.
    int edge = -1;
    double offset = 0;
};
GraphSpot graphSpot(const RoadGraph& g, const RoadHit& hit) {
    auto it = g.edgesOfRoad.find(hit.road->id);
    if (it == g.edgesOfRoad.end()) return {};
    for (int e : it->second) {
        const auto& edge = g.edges[static_cast<std::size_t>(e)];
        // An edge from point 3 to point 7 holds segments 3 to 6. Leaving out lastPoint gives a
        // segment at a node to just one of the two edges that meet there.
        if (static_cast<int>(hit.segment) >= edge.firstPoint && static_cast<int>(hit.segment) < edge.lastPoint) {
            // As a share of the edge, so that a foot on a node costs exactly what the edge does.
            const double a = hit.road->along[static_cast<std::size_t>(edge.firstPoint)];
            const double b = hit.road->along[static_cast<std::size_t>(edge.lastPoint)];
            // With a = 200, b = 600 and a foot at 300 the share is 0.25, so an edge of 402 metres
            // gives an offset of 100.5. A foot on a node gives exactly 0 or the full length, which
            // drivingRoute compares for equality.
            const double share = b > a ? std::clamp((alongRoad(hit) - a) / (b - a), 0.0, 1.0) : 0.0;
            return {e, share * edge.metres};
        }
    }
    return {};
}

// One piece of a route: along an edge's road from one distance to another (metres from the
// road's first point).
struct Traversal {
    // Names the road by id; from greater than to means driving against the order of the road's
    // points.
    long roadId = 0;
    double from = 0, to = 0;
    double seconds = 0;
};

}  // namespace

// Measures the point against each segment of the candidate roads and keeps the closest within
// maxMetres, or returns nothing. The hit points into the world's own road data, so it must not
// outlive that data.
std::optional<RoadHit> nearestRoad(MapWorld& world, GeoPoint point, double maxMetres, bool panoramaOnly) {
    std::optional<RoadHit> best;
    auto consider = [&](const WorldRoad& r) {
        if (panoramaOnly && !r.panorama) return;
        for (std::size_t k = 0; k + 1 < r.points.size(); ++k) {
            const auto proj = projectOnSegment(point, r.points[k], r.points[k + 1]);
            if (proj.distance > maxMetres) continue;
            // At equal distance the lower road id wins, so a point at a crossing gives the same
            // road whatever order the candidates come in.
            if (!best || proj.distance < best->projection.distance ||
                (proj.distance == best->projection.distance && r.id < best->road->id))
                best = RoadHit{&r, k, proj};
        }
    };
    const GeoBox near = boxAround(point, maxMetres);
    for (const auto& c : world.cities()) {
        // The city's box is widened by the search distance, so a point just outside a city still
        // finds that city's roads.
        if (!c.box.expanded(near.maxLat - point.lat, near.maxLon - point.lon).contains(point)) continue;
        const CityData* data = world.cityData(c.id);
        if (!data) continue;
        // The grid only narrows the choice by box; consider does the exact distance check.
        data->roadGrid.query(near, [&](int i) { consider(data->roads[static_cast<std::size_t>(i)]); });
    }
    if (!panoramaOnly)
        for (const auto& r : world.expressways())
            if (r.box.intersects(near)) consider(r);
    return best;
}

// Fails only when the point lies in no city or the city has no data. Without a road nearby the
// address is still found, just without street and number.
AddressResult reverseGeocode(MapWorld& world, GeoPoint point) {
    AddressResult out;
    const WorldCity* city = world.cityAt(point);
    if (!city) return out;
    const CityData* data = world.cityData(city->id);
    if (!data) return out;
    out.found = true;
    out.at = point;
    out.province = city->province;
    out.city = city->name;
    if (const WorldDistrict* d = world.nearestDistrict(*data, point)) out.district = d->name;
    // A road with cityId 0 gives no street name, even when it is the nearest.
    if (auto hit = nearestRoad(world, point, kSearchNearMetres); hit && hit->road->cityId != 0) {
        out.street = hit->road->name;
        if (hit->road->houseInterval > 0) {
            // Counts whole intervals from the start of the road; adding twice that keeps odd and
            // even numbers on their own sides. At 95 metres with an interval of 20 the step is 4,
            // so a side starting at 1 gives 9 and one starting at 2 gives 10.
            const int step = static_cast<int>(alongRoad(*hit) / hit->road->houseInterval);
            const int number = (hit->projection.left ? hit->road->firstLeft : hit->road->firstRight) + 2 * step;
            out.streetNumber = std::to_string(number) + "号";
        }
    }
    // When province and city bear the same name it is written once.
    out.address = out.province + (out.city != out.province ? out.city : std::string()) + out.district + out.street +
                  out.streetNumber;
    std::vector<PlaceResult> near;
    data->placeGrid.query(boxAround(point, kSearchNearMetres), [&](int i) {
        const auto& p = data->places[static_cast<std::size_t>(i)];
        const double d = groundDistance(point, p.at);
        // The corners of the box lie about 1414 metres away, so the real distance is checked
        // again.
        if (d <= kSearchNearMetres) near.push_back(placeResult(p, city, d));
    });
    std::sort(near.begin(), near.end(), [](const PlaceResult& a, const PlaceResult& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.uid < b.uid;
    });
    if (near.size() > static_cast<std::size_t>(kGeocodePlaces)) near.resize(kGeocodePlaces);
    out.places = std::move(near);
    return out;
}

// Pages are counted from 0, with negative ones taken as 0. An empty keyword or an unknown city
// gives an empty result with a total of 0.
PlaceSearchResult searchPlaces(MapWorld& world, const std::string& keyword, const std::string& city, int pageIndex,
                               int pageCapacity) {
    PlaceSearchResult out;
    out.pageIndex = std::max(0, pageIndex);
    if (keyword.empty()) return out;
    std::vector<const WorldCity*> cities;
    if (city == kMapWholeCountry) {
        for (const auto& c : world.cities()) cities.push_back(&c);
    } else if (const WorldCity* c = world.cityNamed(city)) {
        cities.push_back(c);
    }
    struct Ranked {
        int rank;
        PlaceResult place;
    };
    std::vector<Ranked> found;
    // Lower is better, and -1 is no match. Names rank 0 when equal, 1 when they begin with the
    // keyword and 2 when they contain it; addresses get 3, 4 and 5 in the same way. So 国贸 ranks
    // 国贸大厦 as 1.
    auto rankOf = [&](const std::string& text, int base) {
        const auto at = text.find(keyword);
        if (at == std::string::npos) return -1;
        if (text == keyword) return base;
        return base + (at == 0 ? 1 : 2);
    };
    for (const WorldCity* c : cities) {
        const CityData* data = world.cityData(c->id);
        if (!data) continue;
        for (const auto& p : data->places) {
            int rank = rankOf(p.name, 0);
            // The address is tried only when the name does not match, so a place is listed once
            // and under its name's rank.
            if (rank < 0) rank = rankOf(p.address, 3);
            if (rank < 0) continue;
            // Distance here runs from the city's centre, as the search is not told where the user
            // is.
            found.push_back({rank, placeResult(p, c, groundDistance(c->centre, p.at))});
        }
    }
    std::sort(found.begin(), found.end(), [](const Ranked& a, const Ranked& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.place.distance != b.place.distance) return a.place.distance < b.place.distance;
        return a.place.uid < b.place.uid;
    });
    const int capacity = pageCapacity > 0 ? pageCapacity : 10;
    out.total = static_cast<int>(found.size());
    // Rounds up: 23 hits at 10 a page give 3 pages, and page 2 starts at hit 20 and holds 3. A
    // page past the end has no places but still reports the total.
    out.pageCount = (out.total + capacity - 1) / capacity;
    const std::size_t first = static_cast<std::size_t>(out.pageIndex) * static_cast<std::size_t>(capacity);
    for (std::size_t i = first; i < found.size() && i < first + static_cast<std::size_t>(capacity); ++i)
        out.places.push_back(found[i].place);
    return out;
}

// Snaps both ends to the road graph, searches by time with A*, then turns the edges found into
// steps by road. Returns with found unset when an end has no road near, its road is not in the
// graph, or no way joins the two.
RouteResult drivingRoute(MapWorld& world, GeoPoint from, GeoPoint to) {
    RouteResult out;
    const auto startHit = nearestRoad(world, from, kSearchNearMetres);
    const auto endHit = nearestRoad(world, to, kSearchNearMetres);
    if (!startHit || !endHit) return out;
    const RoadGraph& g = world.graph();
    const GraphSpot start = graphSpot(g, *startHit), end = graphSpot(g, *endHit);
    if (start.edge < 0 || end.edge < 0) return out;
    const GraphEdge& se = g.edges[static_cast<std::size_t>(start.edge)];
    const GraphEdge& ee = g.edges[static_cast<std::size_t>(end.edge)];
    // Seconds per metre, the inverse of a speed, so that metres times this value gives time: 600
    // metres in 60 seconds give 0.1. An edge of no length costs nothing.
    const double seSpeed = se.metres > 0 ? se.seconds / se.metres : 0;
    const double eeSpeed = ee.metres > 0 ? ee.seconds / ee.metres : 0;
    // Edge offsets back to metres along the roads, for the points of the steps.
    auto roadMetres = [](const WorldRoad& road, const GraphEdge& e, double offset) {
        // The edge's own length may differ from the along values between its ends, so the offset
        // is scaled: 0 gives a and the full length gives b.
        const double a = road.along[static_cast<std::size_t>(e.firstPoint)];
        const double b = road.along[static_cast<std::size_t>(e.lastPoint)];
        return e.metres > 0 ? a + (b - a) * offset / e.metres : a;
    };
    auto seAt = [&](double offset) { return roadMetres(*startHit->road, se, offset); };
    auto eeAt = [&](double offset) { return roadMetres(*endHit->road, ee, offset); };

    double best = std::numeric_limits<double>::infinity();
    int bestNode = -1;  // -1: the direct way along one edge
    bool bestAtFrom = false;
    // Both feet on one edge can be joined directly, unless that means going backwards on a one-way
    // edge; then the search has to find a way round.
    if (start.edge == end.edge && (end.offset >= start.offset || !se.oneway)) {
        best = std::fabs(end.offset - start.offset) * seSpeed;
    }
    const std::size_t n = g.nodes.size();
    std::vector<double> dist(n, std::numeric_limits<double>::infinity());
    // -1 marks a node not reached through an edge; for the seeded nodes it is where the walk back
    // ends.
    std::vector<int> predEdge(n, -1);
    std::vector<char> done(n, 0);
    // Dividing by 3.6 turns km/h into m/s. At 90 km/h, or 25 m/s, a node 1000 metres from the
    // target gets an estimate of 40 seconds still to go.
    const double fastest = roadSpeedKmh(0) / 3.6;
    auto heuristic = [&](int node) { return groundDistance(g.nodes[static_cast<std::size_t>(node)], to) / fastest; };
    using Entry = std::pair<double, int>;
    // Smallest estimated total first; std::greater turns round the queue's usual order.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    auto seed = [&](int node, double cost) {
        if (cost < dist[static_cast<std::size_t>(node)]) {
            dist[static_cast<std::size_t>(node)] = cost;
            open.push({cost + heuristic(node), node});
        }
    };
    // A foot on a node leaves from it whatever way its edge runs.
    seed(se.to, (se.metres - start.offset) * seSpeed);
    if (!se.oneway || start.offset == 0) seed(se.from, start.offset * seSpeed);
    // An end exactly on the edge's last node may be reached there even on a one-way edge, as no
    // metre is driven against its direction.
    const bool finishBackward = !ee.oneway || end.offset == ee.metres;
    while (!open.empty()) {
        const auto [f, node] = open.top();
        open.pop();
        // Ends once the most promising entry is no better than a finished way. A short direct way
        // can end the search at the first entry.
        if (f >= best) break;
        // Cheaper ways push a node again without removing its older entry, so leftovers of
        // finished nodes are skipped here.
        if (done[static_cast<std::size_t>(node)]) continue;
        done[static_cast<std::size_t>(node)] = 1;
        const double d = dist[static_cast<std::size_t>(node)];
        // Finishing along the end edge from either of its nodes.
        if (node == ee.from && d + end.offset * eeSpeed < best) {
            best = d + end.offset * eeSpeed;
            bestNode = node;
            bestAtFrom = true;
        }
        // Not an else: on an edge that starts and ends at one node both checks apply.
        if (node == ee.to && finishBackward && d + (ee.metres - end.offset) * eeSpeed < best) {
            best = d + (ee.metres - end.offset) * eeSpeed;
            bestNode = node;
            bestAtFrom = false;
        }
        for (const auto& [index, forward] : g.out[static_cast<std::size_t>(node)]) {
            const GraphEdge& e = g.edges[static_cast<std::size_t>(index)];
            const int next = forward ? e.to : e.from;
            const double cost = d + e.seconds;
            if (cost < dist[static_cast<std::size_t>(next)]) {
                dist[static_cast<std::size_t>(next)] = cost;
                predEdge[static_cast<std::size_t>(next)] = index;
                open.push({cost + heuristic(next), next});
            }
        }
    }
    if (!std::isfinite(best)) return out;

    std::vector<Traversal> pieces;
    if (bestNode < 0) {
        pieces.push_back({se.roadId, seAt(start.offset), seAt(end.offset), best});
    } else {
        std::vector<Traversal> middle;
        int node = bestNode;
        // Walks back from the finishing node to the seeded one. An edge was driven forward if it
        // leads to the node at hand, and the walk goes on from its other end.
        while (predEdge[static_cast<std::size_t>(node)] >= 0) {
            const GraphEdge& e = g.edges[static_cast<std::size_t>(predEdge[static_cast<std::size_t>(node)])];
            const bool forward = e.to == node;
            const WorldRoad* road = world.road(e.roadId);
            const double a = road ? road->along[static_cast<std::size_t>(e.firstPoint)] : 0;
            const double b = road ? road->along[static_cast<std::size_t>(e.lastPoint)] : e.metres;
            middle.push_back({e.roadId, forward ? a : b, forward ? b : a, e.seconds});
            node = forward ? e.from : e.to;
        }
        std::reverse(middle.begin(), middle.end());
        // The first piece: from the start's foot to the node the path leaves from.
        const bool leftForward = node == se.to;
        // node is now where the walk back ended, which tells the end of the start edge by which
        // the route left. It covers the rest of the edge when leaving forward, or the offset when
        // leaving backward.
        pieces.push_back({se.roadId, seAt(start.offset), seAt(leftForward ? se.metres : 0),
                          (leftForward ? se.metres - start.offset : start.offset) * seSpeed});
        pieces.insert(pieces.end(), middle.begin(), middle.end());
        pieces.push_back({ee.roadId, eeAt(bestAtFrom ? 0 : ee.metres), eeAt(end.offset),
                          (bestAtFrom ? end.offset : ee.metres - end.offset) * eeSpeed});
    }
    for (const auto& piece : pieces) {
        // An end standing on a node leaves a piece of no length, which must not become a step of
        // its own.
        if (piece.from == piece.to) continue;
        const WorldRoad* road = world.road(piece.roadId);
        if (!road) continue;
        // Successive edges of one road become a single step, so three blocks along a street read
        // as one instruction.
        if (!out.steps.empty() && out.steps.back().roadId == piece.roadId) {
            auto pts = pointsBetween(*road, piece.from, piece.to);
            auto& step = out.steps.back();
            // The new piece begins where the step ended, so its first point is left out to avoid a
            // double.
            step.points.insert(step.points.end(), pts.begin() + 1, pts.end());
            step.metres += std::fabs(piece.to - piece.from);
            step.seconds += piece.seconds;
            continue;
        }
        RouteStep step;
        step.roadId = piece.roadId;
        step.roadName = road->name;
        step.points = pointsBetween(*road, piece.from, piece.to);
        step.metres = std::fabs(piece.to - piece.from);
        step.seconds = piece.seconds;
        out.steps.push_back(std::move(step));
    }
    if (out.steps.empty()) {
        // Both points stand on one foot: a route of no length.
        RouteStep step;
        step.roadId = startHit->road->id;
        step.roadName = startHit->road->name;
        step.points = {startHit->projection.foot, endHit->projection.foot};
        out.steps.push_back(std::move(step));
    }
    // Totals are summed from the steps, so they agree with what the caller can add up.
    for (const auto& s : out.steps) {
        out.metres += s.metres;
        out.seconds += s.seconds;
    }
    out.found = true;
    return out;
}

bool panoramaAvailable(MapWorld& world, GeoPoint point) {
    const WorldCity* city = world.cityAt(point);
    // Only detailed cities qualify, and testing that first saves the road search elsewhere.
    if (!city || !city->detailed) return false;
    return nearestRoad(world, point, kPanoramaMetres, true).has_value();
}

// Returns the first place whose name matches exactly, with a distance of 0 since there is nothing
// to measure from. An empty city admits all cities; otherwise the short or the full city name must
// match.
std::optional<PlaceResult> findPlace(MapWorld& world, const std::string& name, const std::string& city) {
    // Detailed cities first: most named places are theirs, and the others need not load.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& c : world.cities()) {
            // Pass 0 takes the detailed cities and pass 1 the others.
            if (c.detailed != (pass == 0)) continue;
            if (!city.empty() && c.shortName != city && c.name != city) continue;
            const CityData* data = world.cityData(c.id);
            if (!data) continue;
            for (const auto& p : data->places)
                if (p.name == name) return placeResult(p, &c, 0);
        }
    return std::nullopt;
}

}  // namespace platform::map
