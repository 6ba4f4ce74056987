#pragma once
// Helpers for tests of the map and location stand-ins and of the screens on them: the device
// put at a named place of the map or driven along a route, permission set or prompts answered,
// search answers scripted per request, and the map's state and hand-overs read back.
// Header-only: used by the test programs that link the services.

#include <optional>
#include <string>
#include <vector>

#include "platform/services/location/SimulatedDevice.h"
#include "platform/services/map/CoordinateConversion.h"
#include "platform/services/map/MapSearchEngine.h"
#include "platform/services/map/MapStandIn.h"
#include "platform/services/map/MapWorld.h"

namespace kelotest::map {

using platform::map::AnswerMode;
using platform::map::GeoPoint;
using platform::map::ScriptedAnswer;
using platform::map::SearchKind;

// Where a named place stands (BD-09); a test failure when the map has none.
inline GeoPoint placeAt(const std::string& name) {
    auto at = platform::map::placePosition(name);
    if (!at) ADD_FAILURE() << "no place named " << name << " on the map";
    return at.value_or(GeoPoint{});
}

// The device stands at a named place (its WGS-84 position is what the map's conversion turns
// into the place's BD-09 one).
inline void putDeviceAt(const std::string& name, double accuracy = 10) {
    const GeoPoint at = placeAt(name);
    platform::location::moveTo(platform::map::bd09ToWgs84({at.lat, at.lon}), accuracy);
}
inline void putDeviceAtMapPoint(GeoPoint bd09, double accuracy = 10) {
    platform::location::moveTo(platform::map::bd09ToWgs84({bd09.lat, bd09.lon}), accuracy);
}

// The device drives the route between two named places at the speed.
inline bool driveBetween(const std::string& from, const std::string& to, double kmh = 40) {
    const auto route = platform::map::drivingRoute(*platform::map::MapWorld::shared(), placeAt(from), placeAt(to));
    if (!route.found) return false;
    std::vector<CLLocationCoordinate2D> points;
    for (const auto& s : route.steps)
        for (const auto& p : s.points) points.push_back(platform::map::bd09ToWgs84({p.lat, p.lon}));
    platform::location::playPath(points, kmh);
    return true;
}

inline void allowLocation(CLAuthorizationStatus status = kCLAuthorizationStatusAuthorizedWhenInUse) {
    platform::location::setAuthorizationStatus(status);
}
inline void answerPrompts(platform::location::AuthorizationAnswer answer) {
    platform::location::setAuthorizationAnswer(answer);
}

// Scripted answers.
inline ScriptedAnswer answer(AnswerMode mode, std::optional<double> delay = std::nullopt) {
    ScriptedAnswer a;
    a.mode = mode;
    a.delay = delay;
    return a;
}
inline ScriptedAnswer listAnswer(std::vector<platform::map::PlaceResult> places) {
    ScriptedAnswer a;
    a.places = std::move(places);
    return a;
}
inline void answerKeyword(const std::string& keyword, const ScriptedAnswer& a, int times = -1) {
    platform::map::AnswerRule rule;
    rule.kind = SearchKind::PlaceSearch;
    rule.keyword = keyword;
    rule.times = times;
    rule.answer = a;
    platform::map::addAnswerRule(rule);
}
inline void answerNear(SearchKind kind, GeoPoint point, const ScriptedAnswer& a, double radiusMetres = 50, int times = -1) {
    platform::map::AnswerRule rule;
    rule.kind = kind;
    rule.near = point;
    rule.radiusMetres = radiusMetres;
    rule.times = times;
    rule.answer = a;
    platform::map::addAnswerRule(rule);
}
inline void answerAll(const ScriptedAnswer& a) { platform::map::setDefaultAnswer(a); }

// A place of the answer lists.
inline platform::map::PlaceResult place(const std::string& name, GeoPoint at, const std::string& address = {},
                                        const std::string& city = "北京市") {
    platform::map::PlaceResult p;
    p.uid = "test-" + name;
    p.name = name;
    p.address = address;
    p.city = city;
    p.at = at;
    return p;
}

inline std::vector<platform::map::SearchRequest> searches() { return platform::map::searchLog(); }
inline std::vector<platform::map::Handover> handovers() { return platform::map::handovers(); }

}  // namespace kelotest::map
