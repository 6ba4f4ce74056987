#pragma once
// The controls of the map SDK's stand-in, for tests (tests/support/MapTest.h) and for the
// driver's "map.*" and "location.*" commands (MapDriverHooks.cpp):
//
// - Searches (reverse geocode, place search, driving route) answer on the main run loop after
//   a latency (0.15 s on the clock unless set). Rules answer chosen requests otherwise, by kind,
//   by keyword or by a point near the one asked about: a list of places, nothing, an error, a
//   delay, a hold (until released, held requests in any order) or never. Requests no rule
//   matches get the default answer (normal unless set). Every request is logged (the newest
//   kRecentRecordKept of RecentRecord.h).
// - Panorama availability: as the world says, or always, or never.
// - Hand-overs to other apps (Baidu Maps' driving route, the system Maps) are recorded in
//   order (the newest kRecentRecordKept); nothing leaves the machine.
// - The map views of the run, for the state and the labels a script reads.
// All of it resets with the singletons. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/values/Value.h"
#include "platform/services/map/BMKTypes.h"
#include "platform/services/map/MapSearchEngine.h"

class BMKMapView;

namespace platform::map {

// ---- Searches ----
enum class SearchKind { ReverseGeocode, PlaceSearch, Route };

struct SearchRequest {
    long id = 0;
    SearchKind kind = SearchKind::ReverseGeocode;
    GeoPoint point;  // the geocoded point, or a route's start
    GeoPoint to;     // a route's end
    std::string keyword, city;
    int pageIndex = 0, pageCapacity = 10;
    // "#3 geocode 39.900000,116.400000", "#4 poi 医院 in 北京 page 0", "#5 route ... -> ..."
    std::string description() const;
};

enum class AnswerMode { Normal, Empty, Error, Hold, Never };

struct ScriptedAnswer {
    AnswerMode mode = AnswerMode::Normal;
    std::optional<double> delay;  // seconds on the clock; the latency when unset
    int errorCode = BMK_SEARCH_NETWOKR_ERROR;
    // Normal with a list: these places instead of the world's (a geocode's nearby places, a
    // place search's results).
    std::optional<std::vector<PlaceResult>> places;
};

struct AnswerRule {
    std::optional<SearchKind> kind;
    std::optional<std::string> keyword;  // place searches with exactly this keyword
    std::optional<GeoPoint> near;        // geocodes at, or routes from, a point this close
    double radiusMetres = 50;
    int times = -1;  // requests it answers; -1: all
    ScriptedAnswer answer;
};

void setSearchLatency(double seconds);
double searchLatency();
void setDefaultAnswer(const ScriptedAnswer& answer);
const ScriptedAnswer& defaultAnswer();
void addAnswerRule(const AnswerRule& rule);
void clearAnswerRules();
std::vector<SearchRequest> searchLog();
std::vector<SearchRequest> heldSearches();
// Answers held requests (all, or the one with the id) on the next turn as a normal answer
// would; false when there was none.
bool releaseHeld(std::optional<long> id = std::nullopt);
// Answers scheduled and not yet delivered (the driver waits for them).
bool searchesInFlight();

// For the SDK's searchers: logs the request (giving it an id) and calls deliver with the
// answer on the run loop, or holds it, or never.
using SearchDelivery = std::function<void(const ScriptedAnswer& answer)>;
void submitSearch(SearchRequest& request, SearchDelivery deliver);

// ---- Panorama ----
enum class PanoramaMode { Auto, Yes, No };
void setPanoramaMode(PanoramaMode mode);
PanoramaMode panoramaMode();
bool panoramaAt(GeoPoint point);

// ---- Hand-overs ----
struct Handover {
    std::string kind;  // "baidumap.route", "maps.directions"
    std::string text;  // one line for scripts
    ValueDictionary details;
};
void recordHandover(Handover handover);
std::vector<Handover> handovers();

// ---- Map views ----
void registerMapView(const std::shared_ptr<BMKMapView>& view);
// The newest map view that is in a window, else the newest alive.
std::shared_ptr<BMKMapView> activeMapView();
std::vector<std::shared_ptr<BMKMapView>> mapViews();

// Where a named place of the world stands (BD-09), for putting the device there.
std::optional<GeoPoint> placePosition(const std::string& name);

}  // namespace platform::map
