/*
 * Passes each problem to an optional watcher and then to an optional handler, with stderr as the
 * fallback when no handler is set. One mutex guards both callbacks.
 */
#include "platform/foundation/base/Diagnostics.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

std::mutex& handlerMutex() {
    static std::mutex m;
    return m;
}

ProblemHandler& handler() {
    static ProblemHandler h;
    return h;
}

ProblemHandler& problemWatcher() {
    static ProblemHandler w;
    return w;
}

}  // namespace

void logProblem(std::string_view text) {
    ProblemHandler h, w;
    {
        // The callbacks are copied under the lock but called after it is released, so one that
        // logs or swaps handlers itself does not deadlock.
        std::lock_guard lock(handlerMutex());
        h = handler();
        w = problemWatcher();
    }
    if (w) w(text);
    if (h) {
        h(text);
        return;
    }
    std::fprintf(stderr, "kelo: %.*s\n", static_cast<int>(text.size()), text.data());
}

ProblemHandler setProblemHandler(ProblemHandler h) {
    std::lock_guard lock(handlerMutex());
    std::swap(handler(), h);
    return h;
}

ProblemHandler setProblemWatcher(ProblemHandler w) {
    std::lock_guard lock(handlerMutex());
    std::swap(problemWatcher(), w);
    return w;
}

}  // namespace platform
