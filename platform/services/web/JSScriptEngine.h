#pragma once
// The script engine that hot-patch bundles are meant for. None is shipped: the stand-in
// starts, takes scripts and records what it was given (the path, the size, and whether the
// call came on the main thread), and runs nothing.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"

class JSScriptEngine : public NSObject {
public:
    static std::shared_ptr<JSScriptEngine> shared();

    struct Evaluation {
        std::string path;     // empty for a script given as text
        std::uint64_t bytes = 0;
        bool onMainThread = false;
    };

    void start();
    bool isStarted() const;
    // False (nothing recorded) when the file cannot be read or the engine was not started.
    bool evaluateScriptAtPath(const std::string& path);
    bool evaluateScript(const std::string& script);

    std::vector<Evaluation> evaluations() const;
    std::size_t startCount() const;

private:
    bool record(Evaluation evaluation);

    mutable std::mutex mutex_;
    std::size_t starts_ = 0;
    std::vector<Evaluation> evaluations_;
};
