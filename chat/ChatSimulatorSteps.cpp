// The simulation server's chat controls as `sim` steps of headless scripts:
//
//   sim cid PHONE -> VAR        the cid of the user with that phone number
//   sim chat FROM TO TEXT       a text from FROM's user to TO's, sent as FROM sends it

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "shell/SimulatorSteps.h"

namespace {

using platform::DriverCommandResult;
using ChatStepArguments = std::vector<std::string>;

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
}

[[maybe_unused]] const bool kChatSimulatorStepsHooked =
    platform::registerBootHook("ChatSimulatorSteps", 1, [] { registerChatSimulatorSteps(); });

}  // namespace
