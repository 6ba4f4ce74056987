/*
 * Holds the pending reset callbacks and the generation that once-flags compare themselves with.
 */
#include "platform/foundation/base/Singleton.h"

#include <vector>

namespace platform {
namespace {

struct Resets {
    std::mutex mutex;
    std::vector<std::function<void()>> singletons;
};

std::atomic<std::uint64_t> g_onceGeneration{1};

Resets& resets() {
    static auto* r = new Resets();
    return *r;
}

}  // namespace

void detail::registerSingletonReset(std::function<void()> reset) {
    std::lock_guard lock(resets().mutex);
    resets().singletons.push_back(std::move(reset));
}

std::uint64_t detail::onceGeneration() {
    return g_onceGeneration.load(std::memory_order_acquire);
}

void resetAllSingletons() {
    // Singletons released here may make or use others; those count from the next reset.
    std::vector<std::function<void()>> singletons;
    {
        // Taking the list out lets callbacks run unlocked; one that registers a new singleton
        // would otherwise lock this mutex twice.
        std::lock_guard lock(resets().mutex);
        singletons.swap(resets().singletons);
    }
    // Advanced before the callbacks, so once-flags used during a release already count as rearmed.
    g_onceGeneration.fetch_add(1, std::memory_order_acq_rel);
    for (auto it = singletons.rbegin(); it != singletons.rend(); ++it) (*it)();
}

}  // namespace platform
