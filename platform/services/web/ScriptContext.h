#pragma once
// A JavaScript context of its own for one user of scripts (a loaded web page, the hot patch),
// on the Duktape engine (ES5.1 with parts of ES2015). Main thread only.
//
// What a script can reach: the language's own objects and whatever the host hands in
// (installConsole, installTimers, setGlobalValues, the web view's DOM bindings); the engine's
// own "Duktape" object is removed, so there is no file, network, module or finalizer access.
//
// Bounds. The context has a heap of its own, capped at `memoryBytes` through the engine's
// allocator hooks: a script that allocates without end fails with a RangeError once the cap
// is reached and what it built is collected. Every entry into script (evaluate, a timer, an
// event handler; nested entries count with the outermost) has a budget of the main thread's
// CPU time; a script still running at its end is stopped by the engine's interrupt, with the
// error "script took too long", which no try/catch of the script can hold on to. Either way
// the context stays usable for the next entry. A regular expression that backtracks, one
// step of the engine, is stopped the same way: its matcher asks the budget as it goes.
//
// Errors. An entry that ends in an uncaught error answers no result and logs a warning with
// the script's file name and line and the error's text (name and message).
//
// Timers (installTimers): setTimeout, setInterval, clearTimeout and clearInterval on the main
// run loop (the virtual clock in tests). A callback may be a function (with the extra
// arguments) or source text. Delays are milliseconds; a timer set from a timer callback more
// than five levels deep, and every interval, waits at least 4 ms, so a chain of zero delays
// cannot hold the run loop. At most kScriptMaximumTimers are pending at once (a RangeError
// beyond, logged once a context). Destroying the context stops every pending timer: none
// fires after it.
//
// A share of the main thread, beside the budget of each entry. Every entry's CPU time counts
// for the context over the last kScriptShareWindow seconds of the run loop's clock; while it is
// more than kScriptMaximumShare of that window, the context's timers are held back: those that
// come due wait, in the order they came due, and run once the use has fallen back (an interval
// goes on from then; the script's clock runs on meanwhile). A held context has one timer on
// the run loop, at the moment its use falls back, and the log says so once. What the user or
// the app asks (events, evaluate) still runs.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct duk_hthread;

namespace platform {

inline constexpr std::size_t kScriptPageMemory = 32u << 20;
inline constexpr std::size_t kScriptHotPatchMemory = 16u << 20;
inline constexpr double kScriptTimeBudget = 0.2;
inline constexpr std::size_t kScriptMaximumTimers = 1000;
inline constexpr double kScriptShareWindow = 1.0;
inline constexpr double kScriptMaximumShare = 0.5;
inline constexpr const char* kScriptTimedOutMessage = "script took too long";
inline constexpr const char* kScriptOutOfMemoryMessage = "script ran out of memory";

struct ScriptLimits {
    std::size_t memoryBytes = kScriptPageMemory;
    double timeBudgetSeconds = kScriptTimeBudget;  // main-thread CPU seconds per entry
};

// How an entry into script ended.
struct ScriptOutcome {
    bool ok = false;
    // The result as text: a string as it is, anything else as the language's ToString; ""
    // for undefined, null and on error.
    std::string text;
    // On error: "TypeError: ...", or the two messages above for a stopped script.
    std::string error;
    std::string file;
    int line = 0;
    bool timedOut = false;
    bool outOfMemory = false;
};

// A string of the engine as UTF-8. The engine keeps a character beyond U+FFFF that a script
// made of its two halves ("\ud83d\ude00", String.fromCharCode) as two three-byte surrogates;
// a pair becomes the character's four bytes, and a half without its other one U+FFFD.
std::string scriptTextAsUTF8(std::string_view engineText);

class ScriptContext {
public:
    // `name` says whose context it is in the log ("hot patch", a page's address).
    explicit ScriptContext(std::string name, ScriptLimits limits = {});
    ~ScriptContext();
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    const std::string& name() const;
    const ScriptLimits& limits() const;

    // Runs a program; `fileName` names it in errors and in the log.
    ScriptOutcome evaluate(std::string_view source, const std::string& fileName);

    // console.log, info, warn, error and debug: the arguments as text, joined by spaces, to
    // the app's log under the context's name; each line also goes to `observer` when given.
    using ConsoleObserver = std::function<void(const std::string& line)>;
    void installConsole(ConsoleObserver observer = {});
    void installTimers();
    // A global object of plain texts, read-only (the hot patch's "app").
    void setGlobalValues(const std::string& objectName, const std::vector<std::pair<std::string, std::string>>& values);

    std::size_t memoryInUse() const;
    std::size_t pendingTimers() const;

    // ---- For bindings (they use the engine's API on duktape()) ----
    duk_hthread* duktape() const;
    // The context a native function of this class's heaps runs in.
    static ScriptContext* of(duk_hthread* ctx);
    // The bindings' own object, for their native functions (not owned).
    void setHostData(void* data);
    void* hostData() const;
    // An entry into script: `work` runs protected, within the budget, and leaves one value on
    // the stack, which becomes the outcome's text. Errors are logged (`what` names the entry
    // when the error has no file of its own).
    ScriptOutcome enter(const std::function<void(duk_hthread*)>& work, const std::string& what);
    // Calls the function at stack index `function` with `this` and `argc` arguments pushed
    // after it (the engine's duk_pcall_method layout), protected; leaves the result or
    // undefined in their place. An error is logged and answered false; the caller goes on.
    bool callProtected(int argc, const std::string& what);
    // Logs the error value on the stack top as an uncaught error of `what`, and describes it.
    ScriptOutcome reportError(const std::string& what);
    // Whether the entry under way has used up its budget: a native function that does much work
    // (a walk over a page) asks, since the engine's own check comes only between its steps.
    bool overBudget() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
