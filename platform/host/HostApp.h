#pragma once
// How the `kelo` executable shows the app: in a window (the default), or headless, where a
// script drives it and screenshots record it.
//
//     --headless           no window: serve the main run loop until stopped, or run the script
//     --script FILE        run the driver steps of FILE (see ScriptRunner.h) and exit with its result
//     --window             with --script: run the steps in the window (see below)
//     --twin-shots         with --window: every screenshot NAME.png gets a twin NAME.drawn.png,
//                          the screen drawn as a headless run draws it, at the same moment
//     --screenshot PATH    save the screen as PNG at the end (after the script, if any; in a
//                          window, the last frame shown when it closes)
//     --screenshots DIR    save a PNG after every script step
//     --scale 1|2          window pixels per point (default: 2 when the display has room)
//     --frames N           close the window after N frames (smoke tests)
//     --clock-start S      the virtual clock's first moment, in seconds since 1970 (end-to-end
//                          runs start it at their simulation server's time)
//
// --script implies --headless unless --window is given. Headless runs with a script or a
// screenshot use the virtual clock, so waiting in a script takes no real time and every run
// draws the same pixels. A script in the window runs the same way, on the virtual clock, and
// the window shows a frame after every step; its screenshots are the frames the window
// presented (read back from it), at the screen's scale, so they can be compared with a
// headless run's. Input in the window is ignored then (the script is the finger); closing it
// stops the script.
//
// First frame first: the URL loads the launch starts are held (URLLoading.h) until the
// first frame is composed, then go out in their order: in a window when it has been shown;
// with a script after the launch's first pass, before the first step; headless without
// either, at the run loop's first turn. A run that is only a screenshot ends with its first
// frame, and what it held (its end's loads too) is dropped.

#include <functional>
#include <optional>
#include <iosfwd>
#include <string>
#include <vector>

namespace platform {

struct HostOptions {
    bool headless = false;
    // A script run in the window.
    bool window = false;
    bool twinShots = false;
    // Beside each screenshot of a `shot` step (X.png), the layout check's findings and the classes
    // of the controllers shown (X.layout.json).
    bool layoutReports = false;
    std::string script;
    std::string screenshot;
    std::string screenshotsFolder;
    int windowScale = 0;
    int frameLimit = 0;  // 0: no limit
    // The virtual clock's first moment (seconds since 1970); its default otherwise.
    std::optional<double> clockStart;
    // Runs on the virtual clock (scripted or screenshot runs).
    bool usesVirtualClock() const {
        return (headless && (!script.empty() || !screenshot.empty())) || (window && !script.empty());
    }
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

// The twin of a window's screenshot (--twin-shots): "a/b.png" -> "a/b.drawn.png".
std::string twinShotPath(const std::string& path);

// Main thread: ends the running mode (the window closes as by its close button, a script's
// step ends where it is and no other runs, the headless run loop returns). Whichever way a
// mode ends, the app then hears once that it terminates (AppEvents.h).
void requestHostStop();

// SIGINT and SIGTERM request the stop (on the main queue) in every mode and step; a second
// one ends the process at once. Call before any thread is started: the signals are blocked
// in every thread and taken by a watcher thread of their own.
void stopHostOnTerminationSignals();

}  // namespace platform
