#include "platform/host/HostApp.h"

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/host/AppEvents.h"
#include "platform/host/ControllerPath.h"
#include "platform/host/LayoutCheck.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/host/Renderer.h"
#include "platform/host/ScriptRunner.h"
#include "platform/host/SdlHost.h"
#include "platform/host/UIDriver.h"
#include "platform/uikit/view/UIScreen.h"

namespace platform {

namespace {

struct StopState {
    bool requested = false;
    SdlHost* window = nullptr;
};

StopState& stopState() {
    static StopState s;
    return s;
}

// How a scripted run shows and records the screen: headless, nothing is shown and the
// screenshots are drawn on their own; in the window, each is the frame the window presented.
struct ScreenOutput {
    std::function<void()> showFirstFrame;
    std::function<void()> afterStep;
    std::function<NSErrorRef(const std::string& path)> writeScreenshot;
};

// The layout check's findings of the screen a shot shows, and the classes of the controllers
// it shows, beside it: X.png -> X.layout.json.
void writeLayoutReport(const std::string& shotPath) {
    std::string path = shotPath;
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) path.resize(path.size() - 4);
    path += ".layout.json";
    const nlohmann::json report = {
        {"findings", nlohmann::json::parse(layoutFindingsJson(checkLayout()))},
        {"controllers", shownControllerClasses()},
    };
    std::ofstream file(path, std::ios::trunc);
    file << report.dump() << '\n';
    if (!file) log::error("kelo: the layout report {} could not be written", path);
}

// Scripted (or a screenshot only): the driver runs the steps, then the screenshot is taken.
int runSteps(const HostOptions& options, UIDriver& driver, const ScreenOutput& screen, std::ostream& out,
             std::ostream& err) {
    int code = kScriptPassed;
    if (!options.script.empty()) {
        // The launch's first pass composes the first frame; the script's steps follow it.
        driver.advance(0);
        if (screen.showFirstFrame) screen.showFirstFrame();
        releaseURLLoads();
        ScriptRunner runner(driver, out, err);
        runner.setScreenshotFolder(options.screenshotsFolder);
        if (screen.writeScreenshot) runner.setScreenshotWriter(screen.writeScreenshot);
        if (screen.afterStep) runner.setStepHandler(screen.afterStep);
        if (options.layoutReports) runner.setShotHandler(writeLayoutReport);
        runner.setStopCheck([] { return stopState().requested; });
        code = runner.runFile(options.script);
    } else {
        driver.settle();
    }
    if (!options.screenshot.empty() && code != kScriptUnusable && !stopState().requested) {
        auto error = screen.writeScreenshot ? screen.writeScreenshot(options.screenshot) : driver.screenshot(options.screenshot);
        if (error) {
            err << "kelo: " << error->localizedDescription() << '\n';
            if (code == kScriptPassed) code = kScriptFailed;
        }
    }
    return code;
}

int runHeadless(const HostOptions& options, std::ostream& out, std::ostream& err) {
    UIDriver driver;
    driver.setStopCheck([] { return stopState().requested; });
    return runSteps(options, driver, {}, out, err);
}

void reportNoWindow(const std::string& problem, std::ostream& err) {
    err << "kelo: no window can be shown (" << problem << ").\n"
        << "kelo: run it without a display with --headless, e.g. kelo --headless --script FILE "
           "or kelo --headless --screenshot out.png\n";
}

// A script in the window: the steps as headless, a frame shown after each.
int runScriptInWindow(const HostOptions& options, std::ostream& out, std::ostream& err) {
    SdlHost window;
    // The screen's own scale, as headless screenshots have it, when the window can show it.
    const int screenScale = static_cast<int>(UIScreen::mainScreen()->scale());
    const int scale = options.windowScale ? options.windowScale : (screenScale == 1 || screenScale == 2 ? screenScale : 0);
    std::string problem;
    if (!window.open({scale, "可洛拼车"}, problem)) {
        reportNoWindow(problem, err);
        return kHostNoDisplay;
    }
    out.flush();
    stopState().window = &window;
    UIDriver driver;
    // Waits in steps keep the window served; closing it stops the script.
    driver.setStopCheck([&window] {
        if (!window.serveEvents()) requestHostStop();
        return stopState().requested;
    });
    ScreenOutput screen;
    screen.showFirstFrame = [&window] { window.drawFrame(); };
    // Each step's frame: the step's screenshot is it when there is one.
    if (options.screenshotsFolder.empty()) screen.afterStep = [&window] { window.drawFrame(); };
    screen.writeScreenshot = [&window, twins = options.twinShots](const std::string& path) -> NSErrorRef {
        // The same tree at the same moment: any difference is the window's own.
        if (twins) {
            if (auto error = writePNGFile(Renderer::screenImage(), twinShotPath(path))) return error;
        }
        return writePNGFile(window.presentFrame(), path);
    };
    const int code = runSteps(options, driver, screen, out, err);
    stopState().window = nullptr;
    return code;
}

// The end of a headless run, as the window's end: state saved as on backgrounding, then the
// app hears that it terminates. Requests still under way end with it: what their handlers
// hold is let go of now, not in the static destructors of the process's end.
void hostTerminateApp() {
    sendAppEvent(AppEvent::Terminate);
    NSRunLoop::mainRunLoop()->runReadyWork();
    cancelNetworkLoads();
    NSRunLoop::mainRunLoop()->runReadyWork();
}

}  // namespace

HostOptionsResult parseHostOptions(const std::vector<std::string>& arguments) {
    HostOptionsResult result;
    HostOptions& o = result.options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        std::string name = arg, value;
        bool hasValue = false;
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        // An empty value names nothing, as a missing one does.
        auto takeValue = [&]() -> bool {
            if (!hasValue && i + 1 < arguments.size()) value = arguments[++i];
            if (!value.empty()) return true;
            result.errors.push_back(name + " expects a value");
            return false;
        };
        if (name == "--headless") {
            if (hasValue) result.errors.push_back("--headless takes no value");
            o.headless = true;
        } else if (name == "--window") {
            if (hasValue) result.errors.push_back("--window takes no value");
            o.window = true;
        } else if (name == "--twin-shots") {
            if (hasValue) result.errors.push_back("--twin-shots takes no value");
            o.twinShots = true;
        } else if (name == "--layout-report") {
            if (hasValue) result.errors.push_back("--layout-report takes no value");
            o.layoutReports = true;
        } else if (name == "--script") {
            if (takeValue()) o.script = value;
        } else if (name == "--screenshot") {
            if (takeValue()) o.screenshot = value;
        } else if (name == "--screenshots") {
            if (takeValue()) o.screenshotsFolder = value;
        } else if (name == "--scale") {
            if (takeValue()) {
                if (value == "1" || value == "2") {
                    o.windowScale = value[0] - '0';
                } else {
                    result.errors.push_back("--scale expects 1 or 2, not \"" + value + "\"");
                }
            }
        } else if (name == "--frames") {
            if (takeValue()) {
                char* end = nullptr;
                const long n = std::strtol(value.c_str(), &end, 10);
                if (value.empty() || *end != '\0' || n < 1 || n > 1000000) {
                    result.errors.push_back("--frames expects a positive count, not \"" + value + "\"");
                } else {
                    o.frameLimit = static_cast<int>(n);
                }
            }
        } else if (name == "--clock-start") {
            if (takeValue()) {
                char* end = nullptr;
                const double seconds = std::strtod(value.c_str(), &end);
                // 1970 up to the year 2200.
                if (*end != '\0' || !(seconds >= 0 && seconds < 7258118400.0)) {
                    result.errors.push_back("--clock-start expects seconds since 1970, not \"" + value + "\"");
                } else {
                    o.clockStart = seconds;
                }
            }
        } else {
            result.remaining.push_back(arg);
        }
    }
    if (o.window && o.headless) result.errors.push_back("--window and --headless exclude each other");
    if (o.window && o.script.empty()) result.errors.push_back("--window is for a --script run");
    if (o.twinShots && !o.window) result.errors.push_back("--twin-shots is for a --window run");
    if (!o.script.empty() && !o.window) o.headless = true;
    if (o.clockStart && !o.usesVirtualClock()) result.errors.push_back("--clock-start is for runs on the virtual clock (a script, or a headless screenshot)");
    if (o.frameLimit > 0 && o.headless) result.errors.push_back("--frames is for the window, not --headless");
    if (o.frameLimit > 0 && o.window) result.errors.push_back("--frames is not for a script: its steps end the run");
    if (!o.screenshotsFolder.empty() && o.script.empty()) result.errors.push_back("--screenshots needs --script");
    if (o.layoutReports && o.script.empty()) result.errors.push_back("--layout-report needs --script");
    return result;
}

std::string hostUsage() {
    return "  --headless            no window (with --script or --screenshot: on the virtual clock)\n"
           "  --script FILE         run the driver steps of FILE and exit with their result\n"
           "  --window              with --script: run the steps in the window (virtual clock)\n"
           "  --twin-shots          with --window: each screenshot X.png has a headless twin X.drawn.png\n"
           "  --screenshot PATH     save the screen as a PNG at the end\n"
           "  --screenshots DIR     save a PNG after every script step\n"
           "  --layout-report       with --script: the layout check's findings and the controllers shown\n"
           "                        beside each shot (X.layout.json)\n"
           "  --scale 1|2           window pixels per point (default 2 when the display has room)\n"
           "  --frames N            close the window after N frames\n"
           "  --clock-start S       the virtual clock starts at S seconds since 1970\n"
           "In the window: the mouse is a finger, the wheel scrolls, typing goes to the focused field;\n"
           "  Escape goes back, Ctrl+B sends the app to the background, Ctrl+F brings it back,\n"
           "  Ctrl+M warns of low memory, Ctrl+S shakes the phone; closing the window ends the app.\n";
}

int runHost(const HostOptions& options, const std::function<void()>& launch, std::ostream& out, std::ostream& err) {
    stopState() = StopState();
    if (options.usesVirtualClock()) {
        const double start = options.clockStart.value_or(VirtualClock::kDefaultWallStart);
        if (!VirtualClock::isInstalled()) VirtualClock::install(start);
        else if (options.clockStart) VirtualClock::setWallTime(start);
    }
    Renderer::install();
    // The launch's requests wait for the first frame (and libcurl with them).
    holdURLLoads();
    runBootHooks();
    if (launch) launch();

    if (options.usesVirtualClock()) {
        out.flush();
        int code = options.window ? runScriptInWindow(options, out, err) : runHeadless(options, out, err);
        hostTerminateApp();
        // A run that was only its first frame ends with it: what the launch and the end held
        // is dropped, as the end of the process would cancel it.
        dropHeldURLLoads();
        return stopState().requested && code == kScriptPassed ? kHostInterrupted : code;
    }
    if (options.headless) {
        out.flush();
        // Nothing is drawn: the first pass of the run loop stands for the first frame.
        dispatch_async(dispatch_get_main_queue(), [] { releaseURLLoads(); });
        if (!stopState().requested) NSRunLoop::mainRunLoop()->run();
        hostTerminateApp();
        return stopState().requested ? kHostInterrupted : 0;
    }
    SdlHost window;
    window.setFrameLimit(options.frameLimit);
    window.setFirstFrameHandler([] { releaseURLLoads(); });
    std::string problem;
    if (!window.open({options.windowScale, "可洛拼车"}, problem)) {
        releaseURLLoads();
        reportNoWindow(problem, err);
        return kHostNoDisplay;
    }
    out.flush();
    stopState().window = &window;
    window.run();
    stopState().window = nullptr;
    cancelNetworkLoads();  // as at the end of a headless run
    if (!options.screenshot.empty()) {
        if (auto error = writePNGFile(window.lastFrame(), options.screenshot)) {
            err << "kelo: " << error->localizedDescription() << '\n';
            return 1;
        }
    }
    return stopState().requested ? kHostInterrupted : 0;
}

std::string twinShotPath(const std::string& path) {
    const std::string png = ".png";
    const bool named = path.size() > png.size() && path.compare(path.size() - png.size(), png.size(), png) == 0;
    return (named ? path.substr(0, path.size() - png.size()) : path) + ".drawn.png";
}

void stopHostOnTerminationSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
        int received = 0;
        sigwait(&signals, &received);
        dispatch_async(dispatch_get_main_queue(), [] { requestHostStop(); });
        // A second signal: the app did not end by itself; end it now.
        sigwait(&signals, &received);
        std::_Exit(kHostInterrupted);
    }).detach();
}

void requestHostStop() {
    StopState& s = stopState();
    s.requested = true;
    if (s.window) s.window->stop();
    NSRunLoop::mainRunLoop()->stop();
}

}  // namespace platform
