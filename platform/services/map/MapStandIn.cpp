/*
 * Takes search requests, decides by script how they are answered, and calls the searcher back
 * through the main queue. submitSearch numbers and logs a request, picks the first matching rule
 * or the default answer, then drops the callback, parks it in held, or passes it to deliverAfter,
 * which counts it as in flight until it runs. releaseHeld feeds parked callbacks into that same
 * path. Panorama mode, hand-overs and map views sit beside the searches in one singleton state.
 */
#include "platform/services/map/MapStandIn.h"

#include <cstdio>
#include <map>

#include "platform/foundation/base/RecentRecord.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/services/map/BMKMapView.h"
#include "platform/services/map/MapWorld.h"
#include "platform/uikit/view/UIWindow.h"

namespace platform::map {
// MapDriverHooks.cpp: the driver's commands and the settings, registered with the stand-in.
bool registerMapSettings();

namespace {

// The variable exists for its initializer, which registers the settings during static
// initialization.
[[maybe_unused]] const bool kMapStandInSettingsRegistered = registerMapSettings();

constexpr double kMapDefaultLatency = 0.15;

struct StandInState : NSObject {
    double latency = kMapDefaultLatency;
    ScriptedAnswer defaultAnswer;
    std::vector<AnswerRule> rules;
    std::vector<SearchRequest> log;
    long nextId = 0;
    // Keyed by request id, so listing or releasing the held requests goes in the order they were
    // submitted.
    std::map<long, std::pair<SearchRequest, SearchDelivery>> held;
    int inFlight = 0;
    PanoramaMode panorama = PanoramaMode::Auto;
    std::vector<Handover> handovers;
    // Weak, so that being listed here does not keep a view alive.
    std::vector<std::weak_ptr<BMKMapView>> views;
};

std::shared_ptr<StandInState> standIn() { return platform::Singleton<StandInState>::shared(); }

std::string standInPoint(GeoPoint p) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f,%.6f", p.lat, p.lon);
    return text;
}

// An unset condition matches anything, and set ones must all hold. A keyword restricts the rule to
// place searches and near excludes them, so a rule with both matches nothing. A times of 0 means
// used up; a negative one never runs out.
bool ruleMatches(const AnswerRule& rule, const SearchRequest& r) {
    if (rule.times == 0) return false;
    if (rule.kind && *rule.kind != r.kind) return false;
    if (rule.keyword && (r.kind != SearchKind::PlaceSearch || *rule.keyword != r.keyword)) return false;
    if (rule.near && (r.kind == SearchKind::PlaceSearch || groundDistance(*rule.near, r.point) > rule.radiusMetres))
        return false;
    return true;
}

void deliverAfter(double delay, SearchDelivery deliver, ScriptedAnswer answer) {
    auto state = standIn();
    ++state->inFlight;
    std::weak_ptr<StandInState> weak = state;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(delay * 1e9)), dispatch_get_main_queue(),
                   [weak, deliver = std::move(deliver), answer = std::move(answer)] {
                       // The count drops before the callback runs, so a callback that checks
                       // searchesInFlight does not see itself. If the state was reset meanwhile,
                       // the new state's count is left alone, yet the callback still runs.
                       if (auto s = weak.lock()) --s->inFlight;
                       deliver(answer);
                   });
}

}  // namespace

std::string SearchRequest::description() const {
    std::string text = "#" + std::to_string(id) + " ";
    switch (kind) {
        case SearchKind::ReverseGeocode: return text + "geocode " + standInPoint(point);
        case SearchKind::PlaceSearch:
            return text + "poi " + keyword + " in " + city + " page " + std::to_string(pageIndex);
        case SearchKind::Route: return text + "route " + standInPoint(point) + " -> " + standInPoint(to);
    }
    return text;
}

// Negative values become 0, which still delivers through the queue and not inside submitSearch.
void setSearchLatency(double seconds) { standIn()->latency = std::max(0.0, seconds); }
double searchLatency() { return standIn()->latency; }
void setDefaultAnswer(const ScriptedAnswer& answer) { standIn()->defaultAnswer = answer; }
const ScriptedAnswer& defaultAnswer() { return standIn()->defaultAnswer; }
void addAnswerRule(const AnswerRule& rule) { standIn()->rules.push_back(rule); }
void clearAnswerRules() { standIn()->rules.clear(); }
std::vector<SearchRequest> searchLog() { return standIn()->log; }

std::vector<SearchRequest> heldSearches() {
    std::vector<SearchRequest> out;
    for (const auto& [id, entry] : standIn()->held) out.push_back(entry.first);
    return out;
}

bool releaseHeld(std::optional<long> id) {
    auto state = standIn();
    std::vector<SearchDelivery> released;
    for (auto it = state->held.begin(); it != state->held.end();) {
        if (!id || it->first == *id) {
            released.push_back(std::move(it->second.second));
            it = state->held.erase(it);
        } else {
            ++it;
        }
    }
    // Callbacks leave held before they are scheduled. They get a fresh normal answer, not the
    // default one, so a default of Hold cannot catch them again.
    for (auto& deliver : released) deliverAfter(0, std::move(deliver), ScriptedAnswer{});
    return !released.empty();
}

bool searchesInFlight() { return standIn()->inFlight > 0; }

void submitSearch(SearchRequest& request, SearchDelivery deliver) {
    auto state = standIn();
    request.id = ++state->nextId;
    appendToRecentRecord(state->log, request);
    ScriptedAnswer answer = state->defaultAnswer;
    // The first match wins, so earlier rules shadow later ones. A rule with times 1 answers one
    // request, drops to 0 and is skipped from then on, though it stays in the list.
    for (auto& rule : state->rules) {
        if (!ruleMatches(rule, request)) continue;
        if (rule.times > 0) --rule.times;
        answer = rule.answer;
        break;
    }
    switch (answer.mode) {
        // Never and Hold return without raising inFlight, so waiting for searchesInFlight to clear
        // does not hang on them.
        case AnswerMode::Never: return;
        case AnswerMode::Hold: state->held[request.id] = {request, std::move(deliver)}; return;
        default: deliverAfter(answer.delay.value_or(state->latency), std::move(deliver), answer);
    }
}

void setPanoramaMode(PanoramaMode mode) { standIn()->panorama = mode; }
PanoramaMode panoramaMode() { return standIn()->panorama; }

bool panoramaAt(GeoPoint point) {
    switch (standIn()->panorama) {
        case PanoramaMode::Yes: return true;
        case PanoramaMode::No: return false;
        case PanoramaMode::Auto: return panoramaAvailable(*MapWorld::shared(), point);
    }
    return false;
}

void recordHandover(Handover handover) { appendToRecentRecord(standIn()->handovers, std::move(handover)); }
std::vector<Handover> handovers() { return standIn()->handovers; }

void registerMapView(const std::shared_ptr<BMKMapView>& view) {
    auto state = standIn();
    // Dead entries are swept at each registration, which keeps the list from growing as views come
    // and go.
    std::erase_if(state->views, [](const std::weak_ptr<BMKMapView>& w) { return w.expired(); });
    state->views.push_back(view);
}

std::vector<std::shared_ptr<BMKMapView>> mapViews() {
    std::vector<std::shared_ptr<BMKMapView>> out;
    for (const auto& w : standIn()->views)
        if (auto v = w.lock()) out.push_back(v);
    return out;
}

std::shared_ptr<BMKMapView> activeMapView() {
    auto views = mapViews();
    // Views are stored oldest first, so walking backwards finds the newest one in a window.
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if ((*it)->window()) return *it;
    return views.empty() ? nullptr : views.back();
}

std::optional<GeoPoint> placePosition(const std::string& name) {
    auto found = findPlace(*MapWorld::shared(), name);
    if (!found) return std::nullopt;
    return found->at;
}

}  // namespace platform::map
