#include "platform/foundation/base/Singleton.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

struct Resets {
    std::mutex mutex;
    std::vector<std::function<void()>> singletons;
    std::vector<OnceFlag*> flags;
};

Resets& resets() {
    static auto* r = new Resets();
    return *r;
}

}  // namespace

void detail::registerSingletonReset(std::function<void()> reset) {
    std::lock_guard lock(resets().mutex);
    resets().singletons.push_back(std::move(reset));
}

OnceFlag::OnceFlag() {
    std::lock_guard lock(resets().mutex);
    resets().flags.push_back(this);
}

OnceFlag::~OnceFlag() {
    std::lock_guard lock(resets().mutex);
    std::erase(resets().flags, this);
}

void resetAllSingletons() {
    // Singletons released here may make or use others; those count from the next reset.
    std::vector<std::function<void()>> singletons;
    {
        std::lock_guard lock(resets().mutex);
        singletons.swap(resets().singletons);
        for (OnceFlag* flag : resets().flags) flag->reset();
    }
    for (auto it = singletons.rbegin(); it != singletons.rend(); ++it) (*it)();
}

}  // namespace platform
