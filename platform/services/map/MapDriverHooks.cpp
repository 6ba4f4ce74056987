// The driver's commands for the location and map stand-ins, their busy check and their
// settings. Scripts call them as `hook location.at "天安门广场"`:
//
//     location.at NAME            the device stands at a named place of the map
//     location.fix LAT LON [ACC]  the device stands at a WGS-84 coordinate (accuracy in metres)
//     location.path FROM TO [KMH] the device drives the route between two named places
//     location.auth STATUS        notdetermined | restricted | denied | always | wheninuse
//     location.answer ANSWER      how the user answers prompts: none | wheninuse | always | denied
//     location.services on|off
//     location.fail               the next fix fails
//     map.search MODE             normal | empty | error | hold | never; release answers the held
//     map.latency SECONDS         how long searches take
//     map.panorama auto|yes|no    street views as the world has them, everywhere, nowhere
//     map.labels                  the labels the map shows
//     map.tappoi NAME             taps a place label
//     map.state                   the map's region, annotations, overlays and user dot
//     map.handovers               what was handed to other apps
//
// Settings: --location.start PLACE|LAT,LON, --location.authorization STATUS,
// --location.answer ANSWER, --map.latency SECONDS.

#include <charconv>
#include <cstdio>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/services/location/SimulatedDevice.h"
#include "platform/services/map/BMKMapView.h"
#include "platform/services/map/CoordinateConversion.h"
#include "platform/services/map/MapSearchEngine.h"
#include "platform/services/map/MapStandIn.h"
#include "platform/services/map/MapWorld.h"

namespace platform::map {
namespace {

using Args = std::vector<std::string>;

// Accepts a text only if all of it is one finite number. from_chars skips no blanks and takes no
// plus sign, so "12km", " 12" and "+12" all give nullopt, as does an empty text.
std::optional<double> hookNumber(const std::string& text) {
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// "lat,lon" (WGS-84).
std::optional<CLLocationCoordinate2D> hookCoordinate(const std::string& text) {
    // Splits at the first comma; a second one stays in the longitude's text and makes it fail. A
    // blank after the comma fails as well, so "39.9, 116.4" is no coordinate and placeDevice goes
    // on to look it up as a place name.
    const auto comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    auto lat = hookNumber(text.substr(0, comma)), lon = hookNumber(text.substr(comma + 1));
    if (!lat || !lon || !CLLocationCoordinate2DIsValid({*lat, *lon})) return std::nullopt;
    return CLLocationCoordinate2D{*lat, *lon};
}

// Latitude first with six decimals, the same order hookCoordinate reads, so a printed point can be
// given back to location.at.
std::string hookPoint(CLLocationCoordinate2D c) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f,%.6f", c.latitude, c.longitude);
    return text;
}

// Puts the device at a named place (or "lat,lon"); an error text when it knows no such place.
std::optional<std::string> placeDevice(const std::string& where) {
    // The coordinate form is tried first and is already WGS-84, so it goes to the device as it is.
    // A name that merely contains a comma fails to parse and still reaches the lookup below.
    if (auto c = hookCoordinate(where)) {
        location::moveTo(*c);
        return std::nullopt;
    }
    auto at = placePosition(where);
    if (!at) return "no place named \"" + where + "\" on the map";
    // Places are stored in the map's BD-09 while the device reports WGS-84. Without the conversion
    // the device would be shifted again when its fix is drawn on the map, and would stand beside
    // the place.
    location::moveTo(bd09ToWgs84({at->lat, at->lon}));
    return std::nullopt;
}

DriverCommandResult hookLocationAt(const Args& a) {
    if (a.size() != 1) return DriverCommandResult::failed("location.at expects a place name");
    if (auto error = placeDevice(a[0])) return DriverCommandResult::failed(*error);
    // The position is read back after the move, so the reply shows WGS-84 numbers, which for a
    // named place differ from its BD-09 position on the map.
    return DriverCommandResult::done("device at " + a[0] + " (" + hookPoint(location::position()->coordinate) + ")");
}

DriverCommandResult hookLocationFix(const Args& a) {
    if (a.size() < 2 || a.size() > 3) return DriverCommandResult::failed("location.fix expects LAT LON [ACC]");
    auto lat = hookNumber(a[0]), lon = hookNumber(a[1]);
    // Accuracy defaults to 10 metres when left out. A third argument that is not a number gives
    // nullopt instead of the default, and the check below then refuses the whole command. Zero is
    // accepted, a negative accuracy is not.
    auto acc = a.size() == 3 ? hookNumber(a[2]) : std::optional<double>(10);
    if (!lat || !lon || !acc || *acc < 0 || !CLLocationCoordinate2DIsValid({*lat, *lon}))
        return DriverCommandResult::failed("location.fix: not a coordinate");
    location::moveTo({*lat, *lon}, *acc);
    return DriverCommandResult::done();
}

// Both names are resolved and the route is searched in BD-09; only the finished points are
// converted for the device. Each check returns before playPath, so a refused command starts no new
// drive. The speed defaults to 40 km/h.
DriverCommandResult hookLocationPath(const Args& a) {
    if (a.size() < 2 || a.size() > 3) return DriverCommandResult::failed("location.path expects FROM TO [KMH]");
    auto from = placePosition(a[0]), to = placePosition(a[1]);
    if (!from || !to) return DriverCommandResult::failed("location.path: no such place");
    auto kmh = a.size() == 3 ? hookNumber(a[2]) : std::optional<double>(40);
    if (!kmh || *kmh <= 0) return DriverCommandResult::failed("location.path: the speed is a positive number");
    const auto route = drivingRoute(*MapWorld::shared(), *from, *to);
    if (!route.found) return DriverCommandResult::failed("location.path: no route between them");
    std::vector<CLLocationCoordinate2D> points;
    // Joins the points of all steps, in order, into one path. Each is converted on its own because
    // the shift between the two systems changes from place to place.
    for (const auto& step : route.steps)
        for (const auto& p : step.points) points.push_back(bd09ToWgs84({p.lat, p.lon}));
    location::playPath(points, *kmh);
    char text[96];
    // The length is the route's own figure, not measured again over the converted points.
    std::snprintf(text, sizeof text, "driving %.0f m at %.0f km/h", route.metres, *kmh);
    return DriverCommandResult::done(text);
}

DriverCommandResult hookLocationAuth(const Args& a) {
    // A wrong number of arguments is turned into nullopt, so it shares one error message with an
    // unknown word. location.answer and map.latency use the same form.
    auto status = a.size() == 1 ? location::parseAuthorizationStatus(a[0]) : std::nullopt;
    if (!status) return DriverCommandResult::failed("location.auth expects notdetermined|restricted|denied|always|wheninuse");
    location::setAuthorizationStatus(*status);
    return DriverCommandResult::done();
}

DriverCommandResult hookLocationAnswer(const Args& a) {
    auto answer = a.size() == 1 ? location::parseAuthorizationAnswer(a[0]) : std::nullopt;
    if (!answer) return DriverCommandResult::failed("location.answer expects none|wheninuse|always|denied");
    location::setAuthorizationAnswer(*answer);
    return DriverCommandResult::done();
}

DriverCommandResult hookLocationServices(const Args& a) {
    if (a.size() != 1 || (a[0] != "on" && a[0] != "off")) return DriverCommandResult::failed("location.services expects on|off");
    location::setServicesEnabled(a[0] == "on");
    return DriverCommandResult::done();
}

// Sets how searches are answered by default. "release" is the exception: it acts on the searches
// already held and then resets the default, while the other words only replace the default.
DriverCommandResult hookMapSearch(const Args& a) {
    if (a.size() != 1) return DriverCommandResult::failed("map.search expects normal|empty|error|hold|release|never");
    ScriptedAnswer answer;
    if (a[0] == "release") {
        // Counted before the release, so that the reply tells how many were held when the command
        // came.
        const auto held = heldSearches().size();
        releaseHeld();
        // answer is still as constructed here, so the mode set by an earlier map.search does not
        // carry over to later searches.
        setDefaultAnswer(answer);
        return DriverCommandResult::done("released " + std::to_string(held));
    }
    if (a[0] == "normal") answer.mode = AnswerMode::Normal;
    else if (a[0] == "empty") answer.mode = AnswerMode::Empty;
    else if (a[0] == "error") answer.mode = AnswerMode::Error;
    else if (a[0] == "hold") answer.mode = AnswerMode::Hold;
    else if (a[0] == "never") answer.mode = AnswerMode::Never;
    else return DriverCommandResult::failed("map.search expects normal|empty|error|hold|release|never");
    setDefaultAnswer(answer);
    return DriverCommandResult::done();
}

DriverCommandResult hookMapLatency(const Args& a) {
    auto seconds = a.size() == 1 ? hookNumber(a[0]) : std::nullopt;
    // Zero is allowed; only a negative or unreadable number is refused, the same rule checkSeconds
    // applies to the setting.
    if (!seconds || *seconds < 0) return DriverCommandResult::failed("map.latency expects seconds");
    setSearchLatency(*seconds);
    return DriverCommandResult::done();
}

DriverCommandResult hookMapPanorama(const Args& a) {
    if (a.size() != 1) return DriverCommandResult::failed("map.panorama expects auto|yes|no");
    if (a[0] == "auto") setPanoramaMode(PanoramaMode::Auto);
    else if (a[0] == "yes") setPanoramaMode(PanoramaMode::Yes);
    else if (a[0] == "no") setPanoramaMode(PanoramaMode::No);
    else return DriverCommandResult::failed("map.panorama expects auto|yes|no");
    return DriverCommandResult::done();
}

DriverCommandResult hookMapLabels(const Args&) {
    auto view = activeMapView();
    if (!view) return DriverCommandResult::failed("no map view");
    std::string out;
    // One label per line. A view that shows no labels gives an empty but successful reply, whereas
    // having no view is a failure.
    for (const auto& l : view->labelDescriptions()) out += l + "\n";
    return DriverCommandResult::done(out);
}

DriverCommandResult hookMapTapPoi(const Args& a) {
    if (a.size() != 1) return DriverCommandResult::failed("map.tappoi expects a label's text");
    auto view = activeMapView();
    if (!view || !view->tapPoi(a[0])) return DriverCommandResult::failed("no place label \"" + (a.empty() ? "" : a[0]) + "\" shows");
    return DriverCommandResult::done();
}

DriverCommandResult hookMapState(const Args&) {
    auto view = activeMapView();
    // Having no view is not an error here, unlike in map.labels, because the held searches listed
    // below are worth reporting without one.
    std::string out = view ? view->stateDescription() : std::string("no map view\n");
    for (const auto& r : heldSearches()) out += "held " + r.description() + "\n";
    return DriverCommandResult::done(out);
}

DriverCommandResult hookMapHandovers(const Args&) {
    std::string out;
    // Prints the kind and the readable text only; the structured details of a handover are left
    // out. An empty list prints "none", so that the reply is never blank.
    for (const auto& h : handovers()) out += h.kind + ": " + h.text + "\n";
    return DriverCommandResult::done(out.empty() ? "none\n" : out);
}

// The checkers return an error text for a bad value and nullopt for a good one. They use the same
// parsers as applyMapSettings, so a status, answer or number of seconds that passes here is also
// understood there.
std::optional<std::string> checkStatus(const std::string& v) {
    if (!location::parseAuthorizationStatus(v)) return "expects notdetermined|restricted|denied|always|wheninuse";
    return std::nullopt;
}
std::optional<std::string> checkAnswer(const std::string& v) {
    if (!location::parseAuthorizationAnswer(v)) return "expects none|wheninuse|always|denied";
    return std::nullopt;
}
std::optional<std::string> checkSeconds(const std::string& v) {
    auto n = hookNumber(v);
    if (!n || *n < 0) return "expects seconds";
    return std::nullopt;
}
std::optional<std::string> checkStart(const std::string& v) {
    // Only an empty value is refused here. Whether the place exists is found out when
    // applyMapSettings calls placeDevice, so a misspelt name passes this check and is reported
    // then.
    if (v.empty()) return "expects a place or lat,lon";
    return std::nullopt;
}

// The settings given for the run, applied when the application starts.
void applyMapSettings() {
    // A setting that is not given, or whose value does not parse, is skipped and leaves the state
    // as it was. An unknown start place is the one case that prints a message, and it does not
    // stop the start.
    if (auto v = serviceSetting("map.latency"))
        if (auto n = hookNumber(*v)) setSearchLatency(*n);
    if (auto v = serviceSetting("location.authorization"))
        if (auto s = location::parseAuthorizationStatus(*v)) location::setAuthorizationStatus(*s);
    if (auto v = serviceSetting("location.answer"))
        if (auto a = location::parseAuthorizationAnswer(*v)) location::setAuthorizationAnswer(*a);
    if (auto v = serviceSetting("location.start"))
        if (auto error = placeDevice(*v)) std::fprintf(stderr, "kelo: location.start: %s\n", error->c_str());
}

}  // namespace

void registerMapDriverHooks() {
    registerDriverCommand("location.at", "location.at NAME", hookLocationAt);
    registerDriverCommand("location.fix", "location.fix LAT LON [ACC]", hookLocationFix);
    registerDriverCommand("location.path", "location.path FROM TO [KMH]", hookLocationPath);
    registerDriverCommand("location.auth", "location.auth STATUS", hookLocationAuth);
    registerDriverCommand("location.answer", "location.answer ANSWER", hookLocationAnswer);
    registerDriverCommand("location.services", "location.services on|off", hookLocationServices);
    registerDriverCommand("location.fail", "location.fail", [](const Args&) {
        location::fail();
        return DriverCommandResult::done();
    });
    registerDriverCommand("map.search", "map.search normal|empty|error|hold|release|never", hookMapSearch);
    registerDriverCommand("map.latency", "map.latency SECONDS", hookMapLatency);
    registerDriverCommand("map.panorama", "map.panorama auto|yes|no", hookMapPanorama);
    registerDriverCommand("map.labels", "map.labels", hookMapLabels);
    registerDriverCommand("map.tappoi", "map.tappoi NAME", hookMapTapPoi);
    registerDriverCommand("map.state", "map.state", hookMapState);
    registerDriverCommand("map.handovers", "map.handovers", hookMapHandovers);
    // The map counts as busy while a search is in flight or a view is moving. The views are looked
    // at only when no search is in flight, and the first moving one settles the answer.
    registerBusyCheck("map", [] {
        if (searchesInFlight()) return true;
        for (const auto& v : mapViews())
            if (v->isMoving()) return true;
        return false;
    });
}

// Declares the settings at once but leaves the commands, the busy check and the use of the values
// to the boot hook. The declarations have to come first, since the hook reads the values by these
// names. The result is the constant true and says nothing about success.
bool registerMapSettings() {
    registerServiceSetting({"location.start", "PLACE|LAT,LON", "where the device stands at the start", checkStart});
    registerServiceSetting({"location.authorization", "STATUS", "what the user allowed this app at the start", checkStatus});
    registerServiceSetting({"location.answer", "ANSWER", "how the user answers location prompts", checkAnswer});
    registerServiceSetting({"map.latency", "SECONDS", "how long map searches take (default 0.15)", checkSeconds});
    registerBootHook("map.standIn", 5, [] {
        registerMapDriverHooks();
        applyMapSettings();
    });
    return true;
}

}  // namespace platform::map
