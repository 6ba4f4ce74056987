/*
 * Stands in for a script engine by noting what it is asked to run. Both ways of evaluating end in
 * one private method, which refuses until the engine was started. The mutex guards the start count
 * and the list, and a driver command reads a copy of that list.
 */
#include "platform/services/web/JSScriptEngine.h"

#include <filesystem>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/services/system/ServiceJournal.h"

std::shared_ptr<JSScriptEngine> JSScriptEngine::shared() { return platform::Singleton<JSScriptEngine>::shared(); }

void JSScriptEngine::start() {
    {
        // The inner block releases the lock before the journal takes its own, so the two are not
        // held together.
        std::lock_guard lock(mutex_);
        ++starts_;
    }
    platform::ServiceJournal::shared()->record("scriptEngine", "start");
}

bool JSScriptEngine::isStarted() const {
    std::lock_guard lock(mutex_);
    return starts_ > 0;
}

std::size_t JSScriptEngine::startCount() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

bool JSScriptEngine::evaluateScriptAtPath(const std::string& path) {
    std::error_code ec;
    // With an error code a missing file is reported in ec instead of thrown.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return false;
    return record({path, static_cast<std::uint64_t>(size), NSThread::isMainThread()});
}

bool JSScriptEngine::evaluateScript(const std::string& script) {
    return record({{}, script.size(), NSThread::isMainThread()});
}

bool JSScriptEngine::record(Evaluation evaluation) {
    {
        std::lock_guard lock(mutex_);
        if (starts_ == 0) return false;
        // Stored as a copy, since the path is still needed for the journal below.
        evaluations_.push_back(evaluation);
    }
    platform::ServiceJournal::shared()->record("scriptEngine", "evaluate", evaluation.path);
    return true;
}

std::vector<JSScriptEngine::Evaluation> JSScriptEngine::evaluations() const {
    std::lock_guard lock(mutex_);
    return evaluations_;
}

namespace {

// "engine.runs [ENDING]": the script files evaluated so far, one per line; with an ending,
// "not yet" until a file whose path ends so was evaluated on the main thread.
platform::DriverCommandResult scriptEngineRunsHook(const std::vector<std::string>& args) {
    std::string listed;
    bool found = false;
    for (const auto& run : JSScriptEngine::shared()->evaluations()) {
        listed += (listed.empty() ? "" : "\n") + run.path + (run.onMainThread ? "" : " (off the main thread)");
        // The length check must come first: without it the unsigned subtraction would wrap for a
        // short path and compare would throw. For "/a/main.js" and "main.js", 10 - 7 = 3, and the
        // 7 characters from there match.
        if (!args.empty() && run.onMainThread && run.path.size() >= args[0].size() &&
            run.path.compare(run.path.size() - args[0].size(), args[0].size(), args[0]) == 0) {
            found = true;
        }
    }
    if (!args.empty() && !found) return platform::DriverCommandResult::notYet("engine.runs: no script ending in " + args[0] + " ran");
    return platform::DriverCommandResult::done(listed.empty() ? "none" : listed);
}

[[maybe_unused]] const bool kScriptEngineDriverHooks = platform::registerBootHook("JSScriptEngine.driverHooks", 0, [] {
    platform::registerDriverCommand("engine.runs", "engine.runs [ENDING]", scriptEngineRunsHook);
});

}  // namespace
