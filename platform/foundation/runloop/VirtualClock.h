#pragma once
// The virtual clock for tests: time stands still until the test moves it, and moving it runs
// what comes due on the main run loop in time order.
//
// Installing it also makes background queues deterministic (BackgroundExecution::Automatic:
// their blocks run on the main thread whenever the main loop does its ready work). Real
// threads (the URL loader) keep running; what they hand to the main queue wakes runUntil.
// The main run loop and queues are not emptied by install/uninstall: the test fixture resets
// them (kelotest::VirtualClockTest).

#include <cstddef>
#include <functional>

#include "platform/foundation/runloop/BackgroundExecutor.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/values/NSDate.h"

namespace platform {

class VirtualClock {
public:
    // 2026-12-01 10:00 in Asia/Shanghai (02:00 UTC).
    static constexpr double kDefaultWallStart = 1796090400.0;

    static void install(double wallStartSeconds = kDefaultWallStart);
    // Back to the real clock and real background threads.
    static void uninstall();
    static bool isInstalled();

    // Seconds the clock moved since install (setWallTime does not count).
    static double elapsed();

    // Moves the clock forward, firing everything that comes due on the way in time order and
    // running the main queue (and deterministic background work) after each event. Work that
    // a callback schedules inside the window fires too. Negative amounts are ignored.
    static void advance(double seconds);
    // The same, but ends early once `stop` answers true (asked after each event that fired).
    static void advance(double seconds, const std::function<bool()>& stop);
    // Advances until NSDate::date() reads `date` (nothing when it is not later).
    static void advanceTo(NSDate date);
    // Runs queued blocks, zero-delay work and due timers until nothing is ready; no time passes.
    // Returns whether anything ran.
    static bool runUntilIdle();
    // For real I/O: runs the main loop, waiting on real wake-ups, until the predicate holds or
    // the real timeout passed. No virtual time passes. Returns whether the predicate held.
    static bool runUntil(const std::function<bool()>& predicate, double realTimeoutSeconds);

    // A run of the main loop that never ends (work that keeps queueing more work) is cut after
    // this many real seconds (setSettleLimit) over a thousand passes or more, or after ten
    // million passes, and logged as a problem:
    // the loop has stalled. With setStopAfterStall (tests), a stalled loop runs nothing more
    // until the next install: advance() only moves the clock, runUntil() answers false at
    // once, so the test that found the fault ends quickly instead of meeting the fault again
    // at every step.
    static constexpr double kSettleRealSeconds = 10;
    static void setSettleLimit(double realSeconds);
    static void setStopAfterStall(bool stop);
    static bool stalled();
    // How many times slower than usual the tests are said to run: KELO_TEST_TIME_SCALE, a whole
    // number from 1 to 20 (a sanitized tree sets 4), else 1. Bounds on real-time waits widen by
    // it, so that a slow build waits longer for the same state instead of failing.
    static double realTimeScale();
    // Moves NSDate only (a day boundary, a wrong phone clock); fires nothing.
    static void setWallTime(double secondsSince1970);
    static void setWallTime(NSDate date) { setWallTime(date.timeIntervalSince1970()); }

    // Background work (see BackgroundExecutor.h).
    static void setBackgroundExecution(BackgroundExecution mode);
    // Runs waiting background blocks FIFO until none is left (of one queue only, when given).
    // Returns how many ran. Main-queue work they queue is not run.
    static std::size_t runBackground();
    static std::size_t runBackground(const dispatch_queue_t& queue);
    static std::size_t pendingBackgroundWork();
};

}  // namespace platform
