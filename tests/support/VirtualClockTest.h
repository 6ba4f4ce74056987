#pragma once
// The base fixture of tests that involve time or queues: the virtual clock is installed
// (background queues deterministic), the main run loop, the queues, once-flags and the other
// singletons start empty, and all is put back after the test. The real clock comes back only
// when the fixture is destroyed, after the members of the test's own fixture: what they
// measure at their end (a recording still running) is measured on the clock they started on.

#include <gtest/gtest.h>

#include <functional>
#include <source_location>

#include "platform/foundation/runloop/VirtualClock.h"
#include "tests/support/PlatformTest.h"

namespace kelotest {

// Empties the main run loop (queued blocks, timers, delayed work, modes) and the waiting
// background work, leaving other singletons alone: for tables of cases inside one test.
void resetRunLoopState();

// The waits of a test. Each has a short real bound (kWaitSeconds unless the wait names its
// own) and, when the bound runs out, fails the test at the line that waited, saying what it
// waited for. After one wait of a test ran out, or the main run loop stalled (work that keeps
// queueing more work, VirtualClock.h), every later wait of that test answers false at once
// and the UI driver neither waits nor moves the clock: the test that met the fault ends
// quickly and the program goes on to the next test. Every bound, and the stall's, widens by
// KELO_TEST_TIME_SCALE when ctest's environment sets it (a sanitized tree sets 4).
inline constexpr double kWaitSeconds = 10;

// Runs the main loop, waiting on real wake-ups, until the predicate holds: false, and a
// failure at `where`, when it does not within `realTimeoutSeconds`. No virtual time passes.
bool waitUntil(const std::function<bool()>& predicate, double realTimeoutSeconds = kWaitSeconds,
               std::source_location where = std::source_location::current());
// Whether a wait of this test ran out or the main loop stalled; every test starts clear
// (PlatformTest::SetUp).
bool waitedInVain();
void startTestWaits();
// Runs the main loop for `realSeconds` of real time, for real I/O that no condition names
// (scripted replies landing); never a failure.
void pumpMainLoop(double realSeconds);

// For real I/O: runs the main loop until no load is under way on the network and what the
// ended ones handed on has run, requests that work sent in turn included; no virtual time
// passes. False, and a failure at `where`, when loads are still under way after
// `realTimeoutSeconds`.
bool runUntilLoadsLanded(double realTimeoutSeconds = kWaitSeconds, std::source_location where = std::source_location::current());

// Also a PlatformTest: fresh sandbox, settings and singletons.
class VirtualClockTest : public PlatformTest {
protected:
    ~VirtualClockTest() override;
    void SetUp() override;
    void TearDown() override;

    static void advance(double seconds) { platform::VirtualClock::advance(seconds); }
    static bool runUntilIdle() { return platform::VirtualClock::runUntilIdle(); }
    static double elapsed() { return platform::VirtualClock::elapsed(); }
    // Waits on the main loop for real I/O, at most `realTimeoutSeconds` (waitUntil).
    static bool runUntil(const std::function<bool()>& predicate, double realTimeoutSeconds = kWaitSeconds,
                         std::source_location where = std::source_location::current()) {
        return waitUntil(predicate, realTimeoutSeconds, where);
    }
};

}  // namespace kelotest
