#include "platform/foundation/runloop/VirtualClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSRunLoop.h"

namespace platform {

namespace {

// Monotonic time at install: far from zero, so no deadline collides with DISPATCH_TIME_NOW.
constexpr std::int64_t kMonotonicStart = 1000 * 1000000000LL;
// A loop that never settles is a fault in the code under test: work that keeps queueing more
// work. Stop after so many passes, or so much real time over many passes (a few slow passes
// are slow work, not a loop), and say so.
constexpr std::size_t kMaxPasses = 10000000;
constexpr std::size_t kLeastStalledPasses = 1000;

std::atomic<bool> gStalled{false};
std::atomic<bool> gStopAfterStall{false};
std::atomic<double> gSettleLimitSeconds{VirtualClock::kSettleRealSeconds};

bool stopped() { return gStopAfterStall && gStalled; }

bool settle() {
    if (stopped()) return false;
    auto loop = NSRunLoop::mainRunLoop();
    const auto start = std::chrono::steady_clock::now();
    bool any = false;
    for (std::size_t pass = 0; loop->runReadyWork(); ++pass) {
        any = true;
        const bool tooMany = pass == kMaxPasses;
        if (!tooMany && pass + 1 < kLeastStalledPasses) continue;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!tooMany && seconds < gSettleLimitSeconds) continue;
        gStalled = true;
        char text[200];
        std::snprintf(text, sizeof text,
                      "the main run loop does not settle: work keeps queueing more work (%zu passes in %.1f s)", pass + 1, seconds);
        logProblem(text);
        break;
    }
    return any;
}

void advanceToNanos(std::int64_t target, const std::function<bool()>& stop = nullptr) {
    auto loop = NSRunLoop::mainRunLoop();
    settle();
    for (;;) {
        if (stopped()) break;  // nothing fires any more: only the clock moves
        if (stop && stop()) return;  // the clock stays where the last event put it
        auto next = loop->nextDeadlineNanos();
        if (!next || *next > target) break;
        if (*next > Clock::monotonicNanos()) Clock::setVirtualNanos(*next);
        settle();
    }
    if (target > Clock::monotonicNanos()) Clock::setVirtualNanos(target);
    settle();
}

}  // namespace

void VirtualClock::install(double wallStartSeconds) {
    gStalled = false;
    Clock::useVirtual(wallStartSeconds, kMonotonicStart);
    BackgroundExecutor::setMode(BackgroundExecution::Automatic);
}

void VirtualClock::uninstall() {
    gStalled = false;
    Clock::useReal();
    BackgroundExecutor::setMode(BackgroundExecution::Threads);
}

bool VirtualClock::isInstalled() {
    return Clock::isVirtual();
}

double VirtualClock::elapsed() {
    return nanosToSeconds(Clock::monotonicNanos() - kMonotonicStart);
}

void VirtualClock::advance(double seconds) {
    if (!(seconds > 0)) {
        settle();
        return;
    }
    advanceToNanos(Clock::monotonicNanos() + secondsToNanos(seconds));
}

void VirtualClock::advance(double seconds, const std::function<bool()>& stop) {
    if (!(seconds > 0)) {
        settle();
        return;
    }
    advanceToNanos(Clock::monotonicNanos() + secondsToNanos(seconds), stop);
}

void VirtualClock::advanceTo(NSDate date) {
    advance(date.timeIntervalSince1970() - Clock::wallTime());
}

bool VirtualClock::runUntilIdle() {
    return settle();
}

bool VirtualClock::stalled() { return gStalled; }

double VirtualClock::realTimeScale() {
    static const double scale = [] {
        const char* text = std::getenv("KELO_TEST_TIME_SCALE");
        if (!text) return 1.0;
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        return end != text && *end == '\0' && value >= 1 && value <= 20 ? static_cast<double>(value) : 1.0;
    }();
    return scale;
}

void VirtualClock::setStopAfterStall(bool stop) { gStopAfterStall = stop; }

void VirtualClock::setSettleLimit(double realSeconds) {
    gSettleLimitSeconds = realSeconds > 0 ? realSeconds : kSettleRealSeconds;
}

bool VirtualClock::runUntil(const std::function<bool()>& predicate, double realTimeoutSeconds) {
    if (stopped()) return false;
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(realTimeoutSeconds));
    auto loop = NSRunLoop::mainRunLoop();
    for (;;) {
        settle();
        if (stopped()) return false;
        if (predicate()) return true;
        const auto now = steady_clock::now();
        if (now >= deadline) return false;
        // Work handed to the main queue wakes the loop at once; state changed by other
        // threads alone is looked at again after a short while.
        loop->waitForWakeUp(std::min(0.02, duration<double>(deadline - now).count()));
    }
}

void VirtualClock::setWallTime(double secondsSince1970) {
    Clock::setVirtualWallTime(secondsSince1970);
}

void VirtualClock::setBackgroundExecution(BackgroundExecution mode) {
    BackgroundExecutor::setMode(mode);
}

std::size_t VirtualClock::runBackground() {
    return BackgroundExecutor::runPending();
}

std::size_t VirtualClock::runBackground(const dispatch_queue_t& queue) {
    return BackgroundExecutor::runPending(queue.get());
}

std::size_t VirtualClock::pendingBackgroundWork() {
    return BackgroundExecutor::pendingCount();
}

}  // namespace platform
