/*
 * Lets long polls sleep on a counter that each notify raises under the mutex. A poller passes the
 * number it last saw, so a notify that came before the wait is not lost.
 */
#include "tools/simserver/core/ServerContext.h"

#include <chrono>

namespace simserver {

void PushSignal::notify() {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
    }
    changed_.notify_all();
}

std::uint64_t PushSignal::waitAfter(std::uint64_t seen, double seconds) {
    std::unique_lock lock(mutex_);
    // After stop() each wait returns at once, possibly with an unchanged generation.
    changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return generation_ != seen || stopped_; });
    return generation_;
}

std::uint64_t PushSignal::generation() {
    std::lock_guard lock(mutex_);
    return generation_;
}

void PushSignal::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

bool PushSignal::stopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
}

}  // namespace simserver
