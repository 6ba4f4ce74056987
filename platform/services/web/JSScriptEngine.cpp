#include "platform/services/web/JSScriptEngine.h"

#include <filesystem>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/services/system/ServiceJournal.h"

std::shared_ptr<JSScriptEngine> JSScriptEngine::shared() { return platform::Singleton<JSScriptEngine>::shared(); }

void JSScriptEngine::start() {
    {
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
        evaluations_.push_back(evaluation);
    }
    platform::ServiceJournal::shared()->record("scriptEngine", "evaluate", evaluation.path);
    return true;
}

std::vector<JSScriptEngine::Evaluation> JSScriptEngine::evaluations() const {
    std::lock_guard lock(mutex_);
    return evaluations_;
}
