// The simulation server's booking controls as `sim` steps of headless scripts (the control
// calls of tools/simserver/README.md, "Booking"):
//
//   sim ride PHONE [KEY=VALUE...] -> RIDE   the user's newest ride id, once its stored fields
//                                           match (dotted keys reach inside: pkg_info.pkg_desc;
//                                           "*" means present); asked again until then
//   sim ridestate RID KEY=VALUE...          waits until the ride's stored fields hold the values
//   sim rideset RID KEY=VALUE...            changes the ride's stored fields (numbers stay
//                                           numbers where the field holds one)
//   sim phonecheck PHONE on|off             the user's bookings ask for the phone check or not
//   sim served CITY on|off                  a city of the map out of service or in
//   sim cancel RIDE                         the ride is cancelled now
//   sim delay PATH SECONDS                  the path's next reply is held that long
//   sim answer PATH CODE MESSAGE [COUNT]    its next COUNT (1) replies are CODE and MESSAGE
//   sim scenes FILE|empty                   the world's scenes replaced (or emptied)

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "shell/SimulatorSteps.h"

namespace {

using platform::DriverCommandResult;
using BookingStepArguments = std::vector<std::string>;

DriverCommandResult bookingStepCall(const std::string& path, const Json& body, const std::string& said = {}) {
    std::string error;
    if (!SimulatorSteps::call(path, body, error)) return DriverCommandResult::failed(error);
    return DriverCommandResult::done(said);
}

std::optional<bool> onOff(const std::string& word) {
    if (word == "on") return true;
    if (word == "off") return false;
    return std::nullopt;
}

DriverCommandResult simStepRide(const BookingStepArguments& args) {
    if (args.empty()) return DriverCommandResult::failed("usage: sim ride PHONE [KEY=VALUE...]");
    Json match = Json::object();
    for (std::size_t i = 1; i < args.size(); ++i) {
        const auto equals = args[i].find('=');
        if (equals == std::string::npos || equals == 0) return DriverCommandResult::failed("sim ride expects KEY=VALUE, not " + args[i]);
        match[args[i].substr(0, equals)] = args[i].substr(equals + 1);
    }
    std::string error;
    auto reply = SimulatorSteps::call("/__sim/ride", Json{{"phone", args[0]}, {"match", match}}, error);
    if (!reply) return DriverCommandResult::failed(error);
    const Json ride = reply->value("ride", Json());
    if (!ride.is_number_integer()) return DriverCommandResult::notYet(reply->value("message", std::string("no matching ride yet")));
    return DriverCommandResult::done(std::to_string(ride.get<std::int64_t>()));
}

// KEY=VALUE words into an object; an error text for a word without a key.
std::optional<std::string> rideStepPairs(const BookingStepArguments& args, std::size_t first, const char* step, Json& pairs) {
    for (std::size_t i = first; i < args.size(); ++i) {
        const auto equals = args[i].find('=');
        if (equals == std::string::npos || equals == 0) return std::string("sim ") + step + " expects KEY=VALUE, not " + args[i];
        pairs[args[i].substr(0, equals)] = args[i].substr(equals + 1);
    }
    return std::nullopt;
}

std::optional<long long> rideStepId(const std::string& text) {
    char* end = nullptr;
    const long long id = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end || id <= 0) return std::nullopt;
    return id;
}

DriverCommandResult simStepRideState(const BookingStepArguments& args, bool change) {
    const char* step = change ? "rideset" : "ridestate";
    auto id = args.size() >= 2 ? rideStepId(args[0]) : std::nullopt;
    if (!id) return DriverCommandResult::failed(std::string("usage: sim ") + step + " RID KEY=VALUE...");
    Json pairs = Json::object();
    if (auto error = rideStepPairs(args, 1, step, pairs)) return DriverCommandResult::failed(*error);
    std::string error;
    auto reply = SimulatorSteps::call("/__sim/ride", Json{{"ride", *id}, {change ? "set" : "match", pairs}}, error);
    if (!reply) return DriverCommandResult::failed(error);
    if (!reply->value("ride", Json()).is_number_integer()) {
        return DriverCommandResult::notYet(reply->value("message", std::string("the ride does not hold the values yet")));
    }
    return DriverCommandResult::done(std::to_string(*id));
}

void registerBookingSimulatorSteps() {
    using platform::registerDriverCommand;
    registerDriverCommand("sim.ridestate", "sim ridestate RID KEY=VALUE...",
                          [](const BookingStepArguments& a) { return simStepRideState(a, false); });
    registerDriverCommand("sim.rideset", "sim rideset RID KEY=VALUE...",
                          [](const BookingStepArguments& a) { return simStepRideState(a, true); });
    registerDriverCommand("sim.ride", "sim ride PHONE [KEY=VALUE...]", simStepRide);
    registerDriverCommand("sim.phonecheck", "sim phonecheck PHONE on|off", [](const BookingStepArguments& a) {
        auto on = a.size() == 2 ? onOff(a[1]) : std::nullopt;
        if (!on) return DriverCommandResult::failed("usage: sim phonecheck PHONE on|off");
        return bookingStepCall("/__sim/phonecheck", Json{{"phone", a[0]}, {"on", *on}});
    });
    registerDriverCommand("sim.served", "sim served CITY on|off", [](const BookingStepArguments& a) {
        auto on = a.size() == 2 ? onOff(a[1]) : std::nullopt;
        if (!on) return DriverCommandResult::failed("usage: sim served CITY on|off");
        return bookingStepCall("/__sim/served", Json{{"city", a[0]}, {"on", *on}});
    });
    registerDriverCommand("sim.cancel", "sim cancel RIDE", [](const BookingStepArguments& a) {
        char* end = nullptr;
        const long long ride = a.size() == 1 ? std::strtoll(a[0].c_str(), &end, 10) : 0;
        if (a.size() != 1 || a[0].empty() || *end) return DriverCommandResult::failed("usage: sim cancel RIDE");
        return bookingStepCall("/__sim/cancel", Json{{"ride", ride}});
    });
    registerDriverCommand("sim.delay", "sim delay PATH SECONDS", [](const BookingStepArguments& a) {
        char* end = nullptr;
        const double seconds = a.size() == 2 ? std::strtod(a[1].c_str(), &end) : 0;
        if (a.size() != 2 || a[1].empty() || *end) return DriverCommandResult::failed("usage: sim delay PATH SECONDS");
        return bookingStepCall("/__sim/delay", Json{{"path", a[0]}, {"seconds", seconds}});
    });
    registerDriverCommand("sim.answer", "sim answer PATH CODE MESSAGE [COUNT]", [](const BookingStepArguments& a) {
        if (a.size() < 3 || a.size() > 4) return DriverCommandResult::failed("usage: sim answer PATH CODE MESSAGE [COUNT]");
        char* end = nullptr;
        const long code = std::strtol(a[1].c_str(), &end, 10);
        if (a[1].empty() || *end) return DriverCommandResult::failed("sim answer expects a code, not " + a[1]);
        long count = 1;
        if (a.size() == 4) {
            count = std::strtol(a[3].c_str(), &end, 10);
            if (a[3].empty() || *end) return DriverCommandResult::failed("sim answer expects a count, not " + a[3]);
        }
        return bookingStepCall("/__sim/answer", Json{{"path", a[0]}, {"code", code}, {"message", a[2]}, {"count", count}});
    });
    registerDriverCommand("sim.scenes", "sim scenes FILE|empty", [](const BookingStepArguments& a) {
        if (a.size() != 1) return DriverCommandResult::failed("usage: sim scenes FILE|empty");
        if (a[0] == "empty") return bookingStepCall("/__sim/scenes", Json{{"scenes", Json::array()}});
        // The server may run in another folder: a relative path is taken from the app's own.
        std::error_code ec;
        const auto file = std::filesystem::absolute(a[0], ec);
        return bookingStepCall("/__sim/scenes", Json{{"file", ec ? a[0] : file.string()}});
    });
}

[[maybe_unused]] const bool kBookingSimulatorStepsHooked =
    platform::registerBootHook("BookingSimulatorSteps", 1, [] { registerBookingSimulatorSteps(); });

}  // namespace
