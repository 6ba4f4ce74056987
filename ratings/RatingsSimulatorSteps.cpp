// The simulation server's ratings controls as `sim` steps of headless scripts:
//
//   sim review RIDE p2d|d2p [FIELD=VALUE...] -> ID
//       waits until the ride has a review of that direction whose stored fields match (score,
//       one2one, ontime, clean, content, tags, answer, appeal, appeal_status); its id
//   sim violation PHONE block RIDE...
//       blocks the driver for those rides of his, with no appeal yet
//   sim violation PHONE answer 2|3|6 [con_ride_ids=A;B] [reject_reson=TEXT]
//       the service's answer to the driver's appeal

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "shell/SimulatorSteps.h"

namespace {

using platform::DriverCommandResult;
using RatingsStepArguments = std::vector<std::string>;

// A stored value against the text a script wrote: numbers by their digits, texts as they are.
bool ratingsFieldMatches(const Json& stored, const std::string& wanted) {
    if (stored.is_string()) return stored.get<std::string>() == wanted;
    if (stored.is_null()) return wanted.empty() || wanted == "null";
    return stored.dump() == wanted;
}

DriverCommandResult reviewStep(const RatingsStepArguments& a) {
    if (a.size() < 2 || (a[1] != "p2d" && a[1] != "d2p")) return DriverCommandResult::failed("usage: sim review RIDE p2d|d2p [FIELD=VALUE...]");
    std::string error;
    auto reply = SimulatorSteps::call("/__sim/reviews?ride_id=" + a[0], std::nullopt, error);
    if (!reply) return DriverCommandResult::failed(error);
    for (const Json& review : reply->value("reviews", Json::array())) {
        if (review.value("direction", "") != a[1]) continue;
        std::string mismatch;
        for (std::size_t i = 2; i < a.size() && mismatch.empty(); ++i) {
            const auto eq = a[i].find('=');
            if (eq == std::string::npos) return DriverCommandResult::failed("expected FIELD=VALUE, got " + a[i]);
            const std::string field = a[i].substr(0, eq);
            if (!review.contains(field)) return DriverCommandResult::failed("a review has no field " + field);
            if (!ratingsFieldMatches(review[field], a[i].substr(eq + 1))) mismatch = field + " is " + review[field].dump();
        }
        if (mismatch.empty()) return DriverCommandResult::done(std::to_string(review.value("id", 0LL)));
        return DriverCommandResult::notYet("the " + a[1] + " review of ride " + a[0] + ": " + mismatch);
    }
    return DriverCommandResult::notYet("ride " + a[0] + " has no " + a[1] + " review yet");
}

DriverCommandResult violationStep(const RatingsStepArguments& a) {
    const char* usage = "usage: sim violation PHONE block RIDE... | sim violation PHONE answer 2|3|6 [con_ride_ids=..] [reject_reson=..]";
    if (a.size() < 3) return DriverCommandResult::failed(usage);
    Json body{{"phone", a[0]}};
    if (a[1] == "block") {
        Json rides = Json::array();
        for (std::size_t i = 2; i < a.size(); ++i) {
            try {
                rides.push_back(std::stoll(a[i]));
            } catch (...) {
                return DriverCommandResult::failed("not a ride id: " + a[i]);
            }
        }
        body["block"] = rides;
    } else if (a[1] == "answer") {
        body["answer"] = std::atoi(a[2].c_str());
        for (std::size_t i = 3; i < a.size(); ++i) {
            const auto eq = a[i].find('=');
            if (eq == std::string::npos) return DriverCommandResult::failed(usage);
            body[a[i].substr(0, eq)] = a[i].substr(eq + 1);
        }
    } else {
        return DriverCommandResult::failed(usage);
    }
    std::string error;
    if (!SimulatorSteps::call("/__sim/violation", body, error)) return DriverCommandResult::failed(error);
    return DriverCommandResult::done();
}

void registerRatingsSimulatorSteps() {
    platform::registerDriverCommand("sim.review", "sim review RIDE p2d|d2p [FIELD=VALUE...]", reviewStep);
    platform::registerDriverCommand("sim.violation", "sim violation PHONE block RIDE... | answer 2|3|6 [FIELD=VALUE...]", violationStep);
}

[[maybe_unused]] const bool kRatingsSimulatorStepsHooked =
    platform::registerBootHook("RatingsSimulatorSteps", 1, [] { registerRatingsSimulatorSteps(); });

}  // namespace
