/*
 * Answers time queries from the system clocks or, while g_virtual is set, from stored values.
 * Virtual wall time is derived from the virtual monotonic time, so both advance together. A switch
 * first records where the old clock stood, then changes the source and raises the era, which lets
 * nanosSince measure up to the latest switch.
 */
#include "platform/foundation/runloop/Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

namespace platform {

namespace {

std::atomic<bool> g_virtual{false};
std::atomic<std::int64_t> g_virtualNanos{0};
std::atomic<std::uint64_t> g_era{0};
std::atomic<std::int64_t> g_lastEraEndNanos{0};  // the ended era's monotonic time at the switch

void endEra() {
    g_lastEraEndNanos.store(Clock::monotonicNanos());
}

// Under the virtual clock wall time is wallBase at monotonic time monoBase and moves with it;
// kept as a pair so that a set wall time reads back exactly.
std::mutex g_wallMutex;
double g_wallBase = 0;
std::int64_t g_monoBase = 0;

}  // namespace

std::int64_t secondsToNanos(double seconds) {
    // NaN becomes 0 and huge or infinite values are clamped, since converting them to an integer
    // is undefined. The limit leaves some 270 days of nanoseconds below the int64 maximum.
    if (std::isnan(seconds)) return 0;
    const double nanos = std::round(seconds * 1e9);
    constexpr double limit = 9.2e18;  // inside int64 with room for additions
    if (nanos >= limit) return static_cast<std::int64_t>(limit);
    if (nanos <= -limit) return -static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(nanos);
}

double Clock::wallTime() {
    if (g_virtual.load(std::memory_order_acquire)) {
        std::lock_guard lock(g_wallMutex);
        return g_wallBase + nanosToSeconds(g_virtualNanos.load() - g_monoBase);
    }
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::int64_t Clock::monotonicNanos() {
    if (g_virtual.load(std::memory_order_acquire)) return g_virtualNanos.load();
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

double Clock::monotonicTime() {
    return nanosToSeconds(monotonicNanos());
}

bool Clock::isVirtual() {
    return g_virtual.load(std::memory_order_acquire);
}

std::uint64_t Clock::era() {
    return g_era.load(std::memory_order_acquire);
}

std::int64_t Clock::nanosSince(std::int64_t startNanos, std::uint64_t startEra) {
    const std::uint64_t current = era();
    std::int64_t end = 0;
    // A start at 2 s in era 3, with a switch at 5 s, gives 3 s in era 4 and 0 in era 5.
    if (startEra == current) {
        end = monotonicNanos();
    } else if (startEra + 1 == current) {
        end = g_lastEraEndNanos.load();
    } else {
        return 0;
    }
    return end > startNanos ? end - startNanos : 0;
}

void Clock::useVirtual(double wallStart, std::int64_t monotonicStartNanos) {
    // Must precede the stores below: it reads the clock being left, which may itself be virtual.
    endEra();
    {
        std::lock_guard lock(g_wallMutex);
        g_virtualNanos.store(monotonicStartNanos);
        g_wallBase = wallStart;
        g_monoBase = monotonicStartNanos;
    }
    g_virtual.store(true, std::memory_order_release);
    g_era.fetch_add(1, std::memory_order_acq_rel);
}

void Clock::useReal() {
    endEra();
    g_virtual.store(false, std::memory_order_release);
    g_era.fetch_add(1, std::memory_order_acq_rel);
}

void Clock::setVirtualNanos(std::int64_t monotonicNanos) {
    // Wall time follows without a store of its own, because wallTime adds the distance from
    // g_monoBase.
    g_virtualNanos.store(monotonicNanos);
}

void Clock::setVirtualWallTime(double wallSeconds) {
    std::lock_guard lock(g_wallMutex);
    // Moves both bases and leaves monotonic time alone: set 1000 at 10 s, and wall time reads 1000
    // now and 1002 at 12 s.
    g_wallBase = wallSeconds;
    g_monoBase = g_virtualNanos.load();
}

}  // namespace platform
