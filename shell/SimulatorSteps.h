#pragma once
// The `sim` steps of headless scripts (ScriptRunner.h): the simulation server's control
// interface (check codes, pushes, sessions, clock, scenarios, which requests it answered) and
// the app's side of a session made there. They reach the server at the API address of the
// "simulator" environment, which a run points at its own server with
// --info KeloServers.simulator.ApiHost=http://127.0.0.1:PORT/ ; tools/simserver/README.md
// lists them. Registered as driver commands "sim.<step>" when the app boots.

#include <optional>
#include <string>

#include "platform/foundation/values/Json.h"

namespace SimulatorSteps {

void registerAll();
// The simulated phone's carrier (the app installs it at its start): in the simulator
// environment a message the user sends from the SMS composer reaches the server
// ("/__sim/carrier"), so that the upstream check can succeed.
void installCarrier();
// "http://127.0.0.1:9010": the control interface's address, or nullopt outside the simulator
// environment.
std::optional<std::string> controlBase();
// One call of the control interface (a POST with the body, a GET without): the reply object
// when its "code" is 0, else nullopt with the reason in `error`. Other folders' steps use it.
std::optional<Json> call(const std::string& path, const std::optional<Json>& body, std::string& error);

}  // namespace SimulatorSteps
