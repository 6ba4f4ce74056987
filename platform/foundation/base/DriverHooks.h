#pragma once
// What the platform's services add to the driver, so that tests and scripted runs reach their
// stand-ins by name without the host knowing them:
//
// - Commands: a name and text arguments ("push.receive" with a payload, "payment.answer"
//   "success"), run by UIDriver::command() and by the script line `hook NAME ARG...`. A
//   command answers with an error or with text to show (a script prints it).
// - Busy checks: a service that is still at work on its own (a page loading, a map moving)
//   says so, and UIDriver::settle() keeps the clock going until none is. Work that waits on
//   real I/O (a page coming over the network) does not move with the virtual clock: the
//   service says so too, and settle() waits for it in real time before time moves on.
//
// A service registers its hooks once when it starts (a boot hook) and they stay for the run;
// registering a name again replaces its hook. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NSError;

namespace platform {

struct DriverCommandResult {
    std::shared_ptr<NSError> error;  // nullptr when the command did its work
    std::string output;              // what it has to show, if anything
    // The awaited state is not there yet (a request still on its way): a script asks again
    // while the run loop turns, and fails with the error only when its wait runs out.
    bool pending = false;

    static DriverCommandResult done(std::string output = {}) { return {nullptr, std::move(output), false}; }
    static DriverCommandResult failed(const std::string& message);
    static DriverCommandResult notYet(const std::string& message);
};

using DriverCommand = std::function<DriverCommandResult(const std::vector<std::string>& arguments)>;

struct DriverCommandInfo {
    std::string name;
    // How it is called, for messages: "push.receive PAYLOAD".
    std::string usage;
};

void registerDriverCommand(const std::string& name, const std::string& usage, DriverCommand command);
void removeDriverCommand(const std::string& name);
bool hasDriverCommand(const std::string& name);
// Every registered command, by name.
std::vector<DriverCommandInfo> driverCommands();
// Runs a command; an unknown name is an error that lists the known ones. A command that
// answers with neither (an empty function) fails rather than passing silently.
DriverCommandResult runDriverCommand(const std::string& name, const std::vector<std::string>& arguments);

// True while the service works on its own.
using BusyCheck = std::function<bool()>;

// `onRealIO`, when given, tells whether the work the service is busy with now waits on real
// I/O.
void registerBusyCheck(const std::string& name, BusyCheck check, BusyCheck onRealIO = nullptr);
void removeBusyCheck(const std::string& name);
// The names of the checks that report busy now, by name.
std::vector<std::string> busyServices();
// Those of them busy waiting on real I/O.
std::vector<std::string> busyOnRealIO();

}  // namespace platform
