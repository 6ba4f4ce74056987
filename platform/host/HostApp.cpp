#include "platform/host/HostApp.h"

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <ostream>
#include <thread>

#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/host/AppEvents.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/host/Renderer.h"
#include "platform/host/ScriptRunner.h"
#include "platform/host/SdlHost.h"
#include "platform/host/UIDriver.h"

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

// Headless and scripted: the driver runs the steps, then the screenshot is taken.
int runHeadless(const HostOptions& options, std::ostream& out, std::ostream& err) {
    UIDriver driver;
    driver.setStopCheck([] { return stopState().requested; });
    int code = kScriptPassed;
    if (!options.script.empty()) {
        ScriptRunner runner(driver, out, err);
        runner.setScreenshotFolder(options.screenshotsFolder);
        runner.setStopCheck([] { return stopState().requested; });
        code = runner.runFile(options.script);
    } else {
        driver.settle();
    }
    if (!options.screenshot.empty() && code != kScriptUnusable && !stopState().requested) {
        if (auto error = driver.screenshot(options.screenshot)) {
            err << "kelo: " << error->localizedDescription() << '\n';
            if (code == kScriptPassed) code = kScriptFailed;
        }
    }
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
    if (!o.script.empty()) o.headless = true;
    if (o.clockStart && !o.usesVirtualClock()) result.errors.push_back("--clock-start is for headless runs on the virtual clock");
    if (o.frameLimit > 0 && o.headless) result.errors.push_back("--frames is for the window, not --headless");
    if (!o.screenshotsFolder.empty() && o.script.empty()) result.errors.push_back("--screenshots needs --script");
    return result;
}

std::string hostUsage() {
    return "  --headless            no window (with --script or --screenshot: on the virtual clock)\n"
           "  --script FILE         run the driver steps of FILE and exit with their result\n"
           "  --screenshot PATH     save the screen as a PNG at the end\n"
           "  --screenshots DIR     save a PNG after every script step\n"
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
    runBootHooks();
    if (launch) launch();

    if (options.usesVirtualClock()) {
        out.flush();
        int code = runHeadless(options, out, err);
        hostTerminateApp();
        return stopState().requested && code == kScriptPassed ? kHostInterrupted : code;
    }
    if (options.headless) {
        out.flush();
        if (!stopState().requested) NSRunLoop::mainRunLoop()->run();
        hostTerminateApp();
        return stopState().requested ? kHostInterrupted : 0;
    }
    SdlHost window;
    window.setFrameLimit(options.frameLimit);
    std::string problem;
    if (!window.open({options.windowScale, "可洛拼车"}, problem)) {
        err << "kelo: no window can be shown (" << problem << ").\n"
            << "kelo: run it without a display with --headless, e.g. kelo --headless --script FILE "
               "or kelo --headless --screenshot out.png\n";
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
