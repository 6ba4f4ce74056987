#pragma once
// How the `kelo` executable shows the app: in a window (the default), or headless, where a
// script drives it and screenshots record it.
//
//     --headless           no window: serve the main run loop until stopped, or run the script
//     --script FILE        run the driver steps of FILE (see ScriptRunner.h) and exit with its result
//     --screenshot PATH    save the screen as PNG at the end (after the script, if any; in a
//                          window, the last frame shown when it closes)
//     --screenshots DIR    save a PNG after every script step
//     --scale 1|2          window pixels per point (default: 2 when the display has room)
//     --frames N           close the window after N frames (smoke tests)
//     --clock-start S      the virtual clock's first moment, in seconds since 1970 (end-to-end
//                          runs start it at their simulation server's time)
//
// --script implies --headless. Headless runs with a script or a screenshot use the virtual
// clock, so waiting in a script takes no real time and every run draws the same pixels.

#include <functional>
#include <optional>
#include <iosfwd>
#include <string>
#include <vector>

namespace platform {

struct HostOptions {
    bool headless = false;
    std::string script;
    std::string screenshot;
    std::string screenshotsFolder;
    int windowScale = 0;
    int frameLimit = 0;  // 0: no limit
    // The virtual clock's first moment (seconds since 1970); its default otherwise.
    std::optional<double> clockStart;
    // Runs on the virtual clock (scripted or screenshot runs).
    bool usesVirtualClock() const { return headless && (!script.empty() || !screenshot.empty()); }
};

struct HostOptionsResult {
    HostOptions options;
    std::vector<std::string> remaining;  // arguments that are not host options
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

HostOptionsResult parseHostOptions(const std::vector<std::string>& arguments);
// One line per option, for --help.
std::string hostUsage();

// Exit codes besides a script's own (ScriptRunner.h).
inline constexpr int kHostNoDisplay = 3;
inline constexpr int kHostInterrupted = 130;

// Runs the boot hooks, `launch` (which builds the app's windows), then the chosen mode; returns
// the exit code. Messages go to `out` and `err`.
int runHost(const HostOptions& options, const std::function<void()>& launch, std::ostream& out, std::ostream& err);

// Main thread: ends the running mode (the window closes as by its close button, a script's
// step ends where it is and no other runs, the headless run loop returns). Whichever way a
// mode ends, the app then hears once that it terminates (AppEvents.h).
void requestHostStop();

// SIGINT and SIGTERM request the stop (on the main queue) in every mode and step; a second
// one ends the process at once. Call before any thread is started: the signals are blocked
// in every thread and taken by a watcher thread of their own.
void stopHostOnTerminationSignals();

}  // namespace platform
