/*
 * Keeps three registries keyed by name, for commands, busy checks and work probes, and runs or
 * asks their entries on request. Each map is created on first use, so registration works even from
 * a static initialiser, and its sorted keys give the lists their order by name. Registering
 * overwrites an entry of the same name and ignores an empty name. Code that calls registered
 * functions works on copies, because those functions may change the registry. Nothing is locked,
 * so calls must stay on one thread.
 */
#include "platform/foundation/base/DriverHooks.h"

#include <map>

#include "platform/foundation/base/NSError.h"

namespace platform {

namespace {

struct Command {
    std::string usage;
    DriverCommand run;
};

std::map<std::string, Command>& commands() {
    static std::map<std::string, Command> registered;
    return registered;
}

// The second check refines the first: its answer counts only while the service is busy.
struct BusyChecks {
    BusyCheck busy;
    BusyCheck onRealIO;
};

std::map<std::string, BusyChecks>& busyChecks() {
    static std::map<std::string, BusyChecks> registered;
    return registered;
}

struct Probe {
    std::string what;
    WorkProbe count;
};

std::map<std::string, Probe>& workProbes() {
    static std::map<std::string, Probe> registered;
    return registered;
}

}  // namespace

DriverCommandResult DriverCommandResult::failed(const std::string& message) {
    return {NSError::errorWithDomain("UIDriver", 9, message), {}, false};
}

// Uses the same error domain and code as failed(), so only the pending flag tells a caller to ask
// again.
DriverCommandResult DriverCommandResult::notYet(const std::string& message) {
    return {NSError::errorWithDomain("UIDriver", 9, message), {}, true};
}

void registerDriverCommand(const std::string& name, const std::string& usage, DriverCommand command) {
    if (name.empty()) return;
    commands()[name] = {usage.empty() ? name : usage, std::move(command)};
}

void removeDriverCommand(const std::string& name) { commands().erase(name); }

bool hasDriverCommand(const std::string& name) { return commands().count(name) > 0; }

std::vector<DriverCommandInfo> driverCommands() {
    std::vector<DriverCommandInfo> out;
    for (const auto& [name, command] : commands()) out.push_back({name, command.usage});
    return out;
}

DriverCommandResult runDriverCommand(const std::string& name, const std::vector<std::string>& arguments) {
    auto it = commands().find(name);
    if (it == commands().end()) {
        std::string known;
        // With "payment.answer" and "push.receive" registered, the list reads "payment.answer,
        // push.receive".
        for (const auto& [other, command] : commands()) known += (known.empty() ? "" : ", ") + other;
        return DriverCommandResult::failed("no driver command named \"" + name + "\" (known: " +
                                           (known.empty() ? "none" : known) + ")");
    }
    // A copy: the command may replace or remove itself while it runs.
    const DriverCommand run = it->second.run;
    // A name can be registered with an empty function, and calling that would throw
    // std::bad_function_call.
    if (!run) return DriverCommandResult::failed("the driver command \"" + name + "\" does nothing");
    return run(arguments);
}

void registerBusyCheck(const std::string& name, BusyCheck check, BusyCheck onRealIO) {
    if (name.empty()) return;
    busyChecks()[name] = {std::move(check), std::move(onRealIO)};
}

void removeBusyCheck(const std::string& name) { busyChecks().erase(name); }

std::vector<std::string> busyServices() {
    // A copy: a check may register or remove checks.
    const auto checks = busyChecks();
    std::vector<std::string> busy;
    for (const auto& [name, check] : checks) {
        // An entry without a check counts as idle.
        if (check.busy && check.busy()) busy.push_back(name);
    }
    return busy;
}

std::vector<std::string> busyOnRealIO() {
    const auto checks = busyChecks();
    std::vector<std::string> busy;
    for (const auto& [name, check] : checks) {
        // The I/O check is asked only after the service has said it is busy, so a service without
        // one, or an idle one, is not listed.
        if (check.busy && check.onRealIO && check.busy() && check.onRealIO()) busy.push_back(name);
    }
    return busy;
}

void registerWorkProbe(const std::string& name, const std::string& what, WorkProbe probe) {
    if (name.empty()) return;
    workProbes()[name] = {what.empty() ? name : what, std::move(probe)};
}

void removeWorkProbe(const std::string& name) { workProbes().erase(name); }

std::vector<WorkUnderWay> workUnderWay() {
    // A copy: a probe may register or remove probes.
    const auto probes = workProbes();
    std::vector<WorkUnderWay> work;
    for (const auto& [name, probe] : probes) {
        // A missing probe counts as zero and zeros are left out, so an empty result means that no
        // probe reports work.
        const std::size_t count = probe.count ? probe.count() : 0;
        if (count > 0) work.push_back({name, probe.what, count});
    }
    return work;
}

std::string describeWorkUnderWay(const std::vector<WorkUnderWay>& work) {
    std::string text;
    // The separator goes in front of every piece but the first, which is recognised by the text
    // still being empty.
    for (const auto& piece : work) text += (text.empty() ? "" : "; ") + std::to_string(piece.count) + " " + piece.what;
    return text;
}

}  // namespace platform
