#pragma once
// Scripted runs: a text file of driver steps, one per line.
//
//     # a comment; blank lines are skipped
//     tap "登录"                 a view by text, accessibility label or identifier
//     tap id "phone" #2          ... by identifier (label, text, class likewise), the 2nd match
//     tap @187,300               a screen point
//     doubletap "头像"
//     longpress "消息" 1.5        seconds (default 1)
//     type "13800000000"         key by key
//     paste "北京西站"             all at once
//     compose "bei"              an input method's composition, then
//     commit "北京"              its result
//     delete 3                   backspaces (default 1)
//     return
//     menu "复制"                 a command of the edit menu
//     drag "列表" 0 -200 0.5      by (dx, dy) points over seconds (default 0.3)
//     swipe "列表" up             up, down, left or right
//     fling "列表" 0 -1500         lifted moving at (vx, vy) points per second
//     pinch "地图" 2 0.5           two fingers spread to twice their distance over seconds
//                                (default 0.3); below 1 pinches in
//     spin "80后" 0 3              the picker wheel holding the view (or the picker itself):
//                                its component 0 turned by a finger until row 3 rests
//     wait 1.5                   move the clock
//     realtime 8                 the clock follows the real one for 8 real seconds: replies
//                                land and timers fire on the way, as on a phone (wait moves
//                                the clock at once; hook api.idle holds it while work is out)
//     settle 5                   until idle and animations are done (default 10 s)
//     waitfor "提示" 10           until a view matches, real seconds (default 30); while the
//                                screen moves on its own (an animated scroll, a fade) the clock
//                                follows it frame by frame, up to as many seconds: a row a
//                                scroll brings in a moment later is found
//     waitgone "加载中" 10         until no view matches, likewise
//     expect "提示"               fails unless a visible view matches
//     expectnot "加载中"          fails if one does
//     texts                      prints the visible texts
//     read "剩余时间" -> LEFT      the first visible text starting so becomes the variable LEFT
//                                (a figure that changes: expectnot "${LEFT}" after a wait)
//     tree                       prints the view tree
//     shot home.png              saves a screenshot
//     back                       the back button of the navigation stack on top
//     background | foreground | memorywarning | shake
//     kill                       the process ends at once, as the system ends an app
//                                (SIGKILL): nothing more runs or is written. It first prints
//                                kScriptKilledLine, by which the e2e runner tells this end
//                                from a crash
//     statusbar                  a tap on the status bar
//     proximity near             the proximity sensor sees something (far: nothing)
//     openurl "kelo://x" "com.tencent.xin"   another app opens a URL (its name optional)
//     step "02 driver signs up"  names the steps that follow: a failure says which step it was in
//     hook push.receive "{...}"  a command a service registered (DriverHooks.h), with its
//                                arguments (quoted texts or words); what it answers is printed
//     sim code 13800000000 -> CODE
//                                the simulation server's steps: `sim NAME ARG...` runs the
//                                command "sim.NAME" (tools/simserver/README.md lists them)
//     type "${CODE}"             ${NAME} in any text or argument is a variable's value;
//                                ${SCRIPT_DIR} is the script file's own folder (fixtures
//                                beside the scripts are named from it)
//
// `hook api.idle` waits until no work the app started is under way (DriverHooks.h): requests
// and loads in flight on every road (a load counts until what its end handed to the main
// thread has run), and what services register besides, such as replies still queued for the
// chat store and the store's own operations. The clock stands still meanwhile, so it waits for
// what a step started, not for what later timers start. Loads waiting for news (the push
// feed's long poll) are not counted.
//
// `hook` and `sim` steps may end in `-> NAME`: their answer, trimmed, becomes the variable NAME.
// A command that answers "not yet" is asked again while the run loop turns, for up to
// kScriptCommandWait seconds of real time.
//
// A line that cannot be read, or a hook no service registered, stops the run before any step,
// with "FILE:LINE: message"; a step that fails stops it with the message, the name of the last
// `step` marker before it and the screen's visible texts.

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/UIDriver.h"

namespace platform {

struct ScriptStep {
    enum class Verb {
        Tap, DoubleTap, LongPress, Type, Paste, Compose, Commit, Delete, Return, Menu, Drag, Swipe, Pinch, Wait, Settle, WaitFor,
        WaitGone, Expect, ExpectNot, Texts, Tree, Shot, Back, Background, Foreground, MemoryWarning, Shake, Fling, StatusBar,
        Proximity, OpenURL, Hook, Sim, Spin, Step, Read, Kill, RealTime,
    };
    int line = 0;
    Verb verb = Verb::Tap;
    std::string verbName;
    // The view (or point) acted on.
    std::optional<ViewQuery> query;
    std::optional<CGPoint> point;
    // Text of type/compose/commit; the file of shot; the URL of openurl; the name of a hook or
    // of a step.
    std::string text;
    // A hook's arguments; the source application of openurl.
    std::vector<std::string> arguments;
    std::vector<double> numbers;
    SwipeDirection direction = SwipeDirection::Up;
    // The variable a hook, sim or read step's answer goes to, if any.
    std::string variable;
};

struct Script {
    std::string name;
    std::vector<ScriptStep> steps;
};

struct ScriptParseResult {
    std::optional<Script> script;
    // "NAME:LINE: message" when the script is not usable.
    std::string error;
};

ScriptParseResult parseScript(std::string_view text, const std::string& name);
// "NAME:LINE: message" for the first hook step naming no registered command; empty when all do.
std::string checkScriptHooks(const Script& script);

// Exit codes of a scripted run.
inline constexpr int kScriptPassed = 0;
inline constexpr int kScriptFailed = 1;
inline constexpr int kScriptUnusable = 2;
inline constexpr int kScriptInterrupted = 130;
// The last line a run ended by its `kill` step prints.
inline constexpr const char* kScriptKilledLine = "kelo: the script kills the app (SIGKILL)";

// How long (real seconds) waitfor and waitgone wait when the script names no bound (this and
// any bound a script names widen by VirtualClock::realTimeScale()): a reply
// on a loaded machine (tests side by side on two cores) can take many seconds.
inline constexpr double kScriptViewWait = 30;

// How long (real seconds) a command that answers "not yet" is asked again. Such a step often
// waits for another app's script, which on a loaded machine can take a minute to get there.
inline constexpr double kScriptCommandWait = 60;

class ScriptRunner {
public:
    ScriptRunner(UIDriver& driver, std::ostream& out, std::ostream& err);

    // A PNG of the screen after every step, named by the step's number and verb.
    void setScreenshotFolder(std::string folder) { screenshotFolder_ = std::move(folder); }
    // Writes every screenshot of the run (`shot` and the folder's) as PNG files: the driver's
    // picture of the screen by default; a window gives the frame it presented instead.
    using ScreenshotWriter = std::function<NSErrorRef(const std::string& path)>;
    void setScreenshotWriter(ScreenshotWriter writer) { screenshotWriter_ = std::move(writer); }
    // Called with the file's path after each `shot` step that wrote its screenshot.
    void setShotHandler(std::function<void(const std::string& path)> handler) { shotHandler_ = std::move(handler); }
    // Called after every step that ran (a window shows the frame it left).
    void setStepHandler(std::function<void()> handler) { stepHandler_ = std::move(handler); }
    // What `kill` does after its line is printed (tests record it instead of dying); by
    // default the process sends itself SIGKILL.
    void setKillHandler(std::function<void()> handler) { killHandler_ = std::move(handler); }

    // Asked before and after every step; true stops the run (kScriptInterrupted). The driver's
    // own stop check ends a step that waits or moves the clock.
    void setStopCheck(std::function<bool()> check) { stopCheck_ = std::move(check); }

    // kScriptPassed, or kScriptFailed after the first failing step.
    int run(const Script& script);
    // Reads and runs a file; kScriptUnusable when it cannot be read or parsed, or the
    // screenshot folder cannot be made.
    int runFile(const std::string& path);

private:
    // An empty string when the step passed, else what went wrong.
    std::string perform(const ScriptStep& step);
    // The step with ${NAME} replaced in its texts; an error text for an unknown variable.
    std::string expand(const ScriptStep& step, ScriptStep& out) const;
    std::string runCommand(const ScriptStep& step);
    NSErrorRef screenshot(const std::string& path) const;
    // Writes a report to err in one piece: log lines of other threads go to the same stream
    // and must not split it.
    void report(const std::string& text);

    UIDriver& driver_;
    std::ostream& out_;
    std::ostream& err_;
    std::string screenshotFolder_;
    ScreenshotWriter screenshotWriter_;
    std::function<void()> stepHandler_;
    std::function<void(const std::string&)> shotHandler_;
    std::function<void()> killHandler_;
    std::function<bool()> stopCheck_;
    std::map<std::string, std::string> variables_;
    // The last `step` marker passed, named in a failure's report.
    std::string stepName_;
};

}  // namespace platform
