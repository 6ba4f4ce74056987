/*
 * Keeps the state of the simulated device in one shared DeviceState that the free functions read
 * and change. A move, a failure or a new authorization status is passed to the live listeners
 * synchronously, and putting delegate calls off to a later turn is left to them. Permission
 * prompts are answered through the main queue, and a repeating timer plays paths by calling moveTo
 * once a second. Listeners are held weakly, so whoever registers one must keep it alive.
 */
#include "platform/services/location/SimulatedDevice.h"

#include <algorithm>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/uikit/app/UIApplication.h"

namespace platform::location {
namespace {

// The initial values are the defaults that a reset returns to.
struct DeviceState : NSObject {
    bool servicesEnabled = true;
    CLAuthorizationStatus status = kCLAuthorizationStatusNotDetermined;
    AuthorizationAnswer answer = AuthorizationAnswer::None;
    // A prompt on screen and whether it asks for "always".
    bool prompt = false;
    // Has a meaning only while prompt is true.
    bool promptAlways = false;
    // Set by the first request for "always" and kept until reset, which limits the upgrade prompt
    // to one.
    bool askedAlways = false;
    std::optional<DeviceFix> position;
    std::vector<std::weak_ptr<DeviceListener>> listeners;
    // The path playing: its points, cumulative lengths, speed and timer.
    std::vector<CLLocationCoordinate2D> path;
    // Entry k is the distance in metres from the first point to point k, so it starts with 0 and
    // has as many entries as path.
    std::vector<double> pathLengths;
    double pathSpeed = 0;
    // Metres travelled so far; the last step may take it past the end of the path.
    double pathAt = 0;
    std::shared_ptr<NSTimer> pathTimer;

    ~DeviceState() override {
        if (pathTimer) pathTimer->invalidate();
    }
};

std::shared_ptr<DeviceState> deviceState() { return platform::Singleton<DeviceState>::shared(); }

// The listeners still alive, in the order they came.
std::vector<std::shared_ptr<DeviceListener>> liveListeners() {
    auto state = deviceState();
    std::vector<std::shared_ptr<DeviceListener>> out;
    // One pass drops the expired entries and collects strong pointers to the rest. Callers loop
    // over that copy, so a listener may register another during a call without upsetting the loop,
    // and none is destroyed halfway.
    std::erase_if(state->listeners, [&](const std::weak_ptr<DeviceListener>& w) {
        auto l = w.lock();
        if (l) out.push_back(l);
        return !l;
    });
    return out;
}

void tellStatus(CLAuthorizationStatus status) {
    for (const auto& l : liveListeners()) l->deviceAuthorizationChanged(status);
}

// Answers the prompt on screen with the answer set, if there is one.
void answerPrompt() {
    auto state = deviceState();
    // Two replies can be queued for one prompt, one by the request and one by setting an answer
    // before the first has run. The first clears the prompt and the second ends here.
    if (!state->prompt || state->answer == AuthorizationAnswer::None) return;
    // Cleared before the status is told, so a listener that asks again in response is not turned
    // away by the old prompt.
    state->prompt = false;
    CLAuthorizationStatus status = state->status;
    switch (state->answer) {
        case AuthorizationAnswer::Always:
            status = state->promptAlways ? kCLAuthorizationStatusAuthorizedAlways : kCLAuthorizationStatusAuthorizedWhenInUse;
            break;
        case AuthorizationAnswer::WhenInUse:
            // On an upgrade prompt the status is already when in use, so this answer changes
            // nothing, and a denial below likewise leaves the earlier permission in place.
            if (state->status == kCLAuthorizationStatusNotDetermined) status = kCLAuthorizationStatusAuthorizedWhenInUse;
            break;
        case AuthorizationAnswer::Denied:
            if (state->status == kCLAuthorizationStatusNotDetermined) status = kCLAuthorizationStatusDenied;
            break;
        case AuthorizationAnswer::None:
            break;
    }
    if (status != state->status) setAuthorizationStatus(status);
}

void answerPromptLater() {
    dispatch_async(dispatch_get_main_queue(), [] { answerPrompt(); });
}

// Moves the device one second further along the path. It needs at least two points, which playPath
// ensures by starting the timer only then.
void pathStep() {
    auto state = deviceState();
    if (state->path.empty()) return;
    state->pathAt += state->pathSpeed;
    const double total = state->pathLengths.back();
    const double at = std::min(state->pathAt, total);
    // Finds the segment that contains the distance travelled. With lengths 0, 100, 300 and 150 m
    // travelled, k ends at 2, the segment is 200 m long and t is 0.25.
    std::size_t k = 1;
    while (k + 1 < state->pathLengths.size() && state->pathLengths[k] < at) ++k;
    const double segment = state->pathLengths[k] - state->pathLengths[k - 1];
    // Two equal points in a row make a segment of length 0; taking its end avoids a division by
    // zero.
    const double t = segment > 0 ? (at - state->pathLengths[k - 1]) / segment : 1;
    const auto& a = state->path[k - 1];
    const auto& b = state->path[k];
    const CLLocationCoordinate2D here{a.latitude + t * (b.latitude - a.latitude), a.longitude + t * (b.longitude - a.longitude)};
    const bool ended = state->pathAt >= total;
    // Stopping comes after the new position is computed, because a and b refer into the path that
    // stopPath clears. It comes before moveTo so that listeners hearing the last fix find no path
    // playing.
    if (ended) stopPath();
    moveTo(here);
}

}  // namespace

void addDeviceListener(const std::shared_ptr<DeviceListener>& listener) {
    // A new listener is told nothing about the present state; it hears from the next event on.
    if (listener) deviceState()->listeners.push_back(listener);
}

// No listener is told of this; it takes effect through mayLocate when the next fix is considered.
void setServicesEnabled(bool enabled) { deviceState()->servicesEnabled = enabled; }
bool servicesEnabled() { return deviceState()->servicesEnabled; }

void setAuthorizationStatus(CLAuthorizationStatus status) {
    auto state = deviceState();
    // Stored before the listeners are told, because a manager hearing of a grant calls mayLocate
    // straight away and must find the new status.
    state->status = status;
    tellStatus(status);
}
CLAuthorizationStatus authorizationStatus() { return deviceState()->status; }

bool mayLocate(bool inBackground) {
    auto state = deviceState();
    if (!state->servicesEnabled) return false;
    if (state->status == kCLAuthorizationStatusAuthorizedAlways) return true;
    return state->status == kCLAuthorizationStatusAuthorizedWhenInUse && !inBackground;
}

void setAuthorizationAnswer(AuthorizationAnswer answer) {
    deviceState()->answer = answer;
    // The answer is kept for later prompts too; only one already on screen needs a reply queued
    // here.
    if (deviceState()->prompt) answerPromptLater();
}
AuthorizationAnswer authorizationAnswer() { return deviceState()->answer; }

std::optional<AuthorizationAnswer> parseAuthorizationAnswer(const std::string& text) {
    if (text == "none") return AuthorizationAnswer::None;
    if (text == "wheninuse") return AuthorizationAnswer::WhenInUse;
    if (text == "always") return AuthorizationAnswer::Always;
    if (text == "denied") return AuthorizationAnswer::Denied;
    return std::nullopt;
}

std::optional<CLAuthorizationStatus> parseAuthorizationStatus(const std::string& text) {
    // Compares with the names from authorizationStatusName, so the two directions cannot drift
    // apart. The loop relies on the enum values being contiguous.
    for (int s = kCLAuthorizationStatusNotDetermined; s <= kCLAuthorizationStatusAuthorizedWhenInUse; ++s)
        if (authorizationStatusName(static_cast<CLAuthorizationStatus>(s)) == text) return static_cast<CLAuthorizationStatus>(s);
    return std::nullopt;
}

std::string authorizationStatusName(CLAuthorizationStatus status) {
    switch (status) {
        case kCLAuthorizationStatusNotDetermined: return "notdetermined";
        case kCLAuthorizationStatusRestricted: return "restricted";
        case kCLAuthorizationStatusDenied: return "denied";
        case kCLAuthorizationStatusAuthorizedAlways: return "always";
        case kCLAuthorizationStatusAuthorizedWhenInUse: return "wheninuse";
    }
    return "unknown";
}

void requestAuthorization(bool always) {
    auto state = deviceState();
    // A second request while a prompt is up is dropped, even if it asks for more than the first.
    if (state->prompt) return;
    const bool firstAsk = state->status == kCLAuthorizationStatusNotDetermined;
    // Needs when in use to be granted and "always" not to have been asked for before. If the very
    // first prompt was for "always" and got when in use, no second prompt follows.
    const bool upgrade = always && !state->askedAlways && state->status == kCLAuthorizationStatusAuthorizedWhenInUse;
    if (!firstAsk && !upgrade) return;
    if (always) state->askedAlways = true;
    state->prompt = true;
    state->promptAlways = always;
    answerPromptLater();
}

bool promptShowing() { return deviceState()->prompt; }

void moveTo(CLLocationCoordinate2D coordinate, double accuracy) {
    if (!CLLocationCoordinate2DIsValid(coordinate)) return;
    auto state = deviceState();
    state->position = DeviceFix{coordinate, accuracy, NSDate::date()};
    // A copy, since a listener may move the device or clear its position while the others are
    // still being told.
    const DeviceFix fix = *state->position;
    for (const auto& l : liveListeners()) l->deviceMoved(fix);
}

void clearPosition() { deviceState()->position.reset(); }
std::optional<DeviceFix> position() { return deviceState()->position; }

void fail() {
    for (const auto& l : liveListeners()) l->deviceFailed();
}

void playPath(const std::vector<CLLocationCoordinate2D>& points, double kmh) {
    stopPath();
    std::vector<CLLocationCoordinate2D> valid;
    for (const auto& p : points)
        if (CLLocationCoordinate2DIsValid(p)) valid.push_back(p);
    // Written as a negation so that NaN is refused along with zero and negative speeds. The
    // previous path has already been stopped by then.
    if (valid.empty() || !(kmh > 0)) return;
    auto state = deviceState();
    state->path = valid;
    state->pathLengths = {0};
    for (std::size_t k = 1; k < valid.size(); ++k)
        state->pathLengths.push_back(state->pathLengths.back() + greatCircleDistance(valid[k - 1], valid[k]));
    // Converts to metres per second, which is also metres per timer step: 36 km/h gives 10.
    state->pathSpeed = kmh / 3.6;
    state->pathAt = 0;
    moveTo(valid.front());
    // A single valid point places the device there and needs no timer; pathStep would have no
    // second point to read.
    if (valid.size() < 2) {
        stopPath();
        return;
    }
    state->pathTimer = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [](const std::shared_ptr<NSTimer>&) { pathStep(); });
}

void stopPath() {
    auto state = deviceState();
    if (state->pathTimer) state->pathTimer->invalidate();
    state->pathTimer.reset();
    state->path.clear();
    // The position is left alone, so the device stays where the path was stopped.
    state->pathLengths.clear();
}

bool playingPath() { return !deviceState()->path.empty(); }

bool appInBackground() {
    return UIApplication::sharedApplication()->applicationState() == UIApplicationStateBackground;
}

void reset() {
    // Stops the timer before its state is discarded. The listener list goes with that state, so
    // managers made earlier no longer hear from the device.
    stopPath();
    platform::Singleton<DeviceState>::reset();
}

}  // namespace platform::location
