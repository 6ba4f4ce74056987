// The simulation server's chat controls as `sim` steps of headless scripts:
//
//   sim cid PHONE -> VAR        the cid of the user with that phone number
//   sim chat FROM TO TEXT       a text from FROM's user to TO's, sent as FROM sends it
//   sim backlog FROM TO COUNT [BYTES]
//                               COUNT texts "第i条" (each made up to BYTES bytes) from FROM's
//                               user waiting for TO's fetch, without a push
//   sim notice 1|2 TITLE TEXT [URL]
//                               publishes a broadcast (1) or activity (2) notice, pushed to all

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "shell/SimulatorSteps.h"

namespace {

using platform::DriverCommandResult;
using ChatStepArguments = std::vector<std::string>;

// A step's argument as a whole number, digits only.
std::optional<std::int64_t> stepCount(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

void registerChatSimulatorSteps() {
    using platform::registerDriverCommand;
    registerDriverCommand("sim.cid", "sim cid PHONE", [](const ChatStepArguments& a) {
        if (a.size() != 1) return DriverCommandResult::failed("usage: sim cid PHONE");
        std::string error;
        auto reply = SimulatorSteps::call("/__sim/cid", Json{{"phone", a[0]}}, error);
        if (!reply) return DriverCommandResult::failed(error);
        return DriverCommandResult::done(reply->value("cid", std::string()));
    });
    registerDriverCommand("sim.chat", "sim chat FROM TO TEXT", [](const ChatStepArguments& a) {
        if (a.size() != 3) return DriverCommandResult::failed("usage: sim chat FROM TO TEXT");
        std::string error;
        if (!SimulatorSteps::call("/__sim/chat", Json{{"from", a[0]}, {"to", a[1]}, {"text", a[2]}}, error))
            return DriverCommandResult::failed(error);
        return DriverCommandResult::done();
    });
    registerDriverCommand("sim.backlog", "sim backlog FROM TO COUNT [BYTES]", [](const ChatStepArguments& a) {
        const char* usage = "usage: sim backlog FROM TO COUNT [BYTES]";
        if (a.size() != 3 && a.size() != 4) return DriverCommandResult::failed(usage);
        const auto count = stepCount(a[2]);
        const auto bytes = a.size() == 4 ? stepCount(a[3]) : std::optional<std::int64_t>(0);
        if (!count || !bytes) return DriverCommandResult::failed(usage);
        std::string error;
        if (!SimulatorSteps::call("/__sim/backlog", Json{{"from", a[0]}, {"to", a[1]}, {"count", *count}, {"bytes", *bytes}}, error))
            return DriverCommandResult::failed(error);
        return DriverCommandResult::done();
    });
    registerDriverCommand("sim.notice", "sim notice 1|2 TITLE TEXT [URL]", [](const ChatStepArguments& a) {
        if (a.size() != 3 && a.size() != 4) return DriverCommandResult::failed("usage: sim notice 1|2 TITLE TEXT [URL]");
        std::string error;
        Json body{{"type", a[0]}, {"title", a[1]}, {"text", a[2]}};
        if (a.size() == 4) body["url"] = a[3];
        if (!SimulatorSteps::call("/__sim/notice", body, error)) return DriverCommandResult::failed(error);
        return DriverCommandResult::done();
    });
}

[[maybe_unused]] const bool kChatSimulatorStepsHooked =
    platform::registerBootHook("ChatSimulatorSteps", 1, [] { registerChatSimulatorSteps(); });

}  // namespace
