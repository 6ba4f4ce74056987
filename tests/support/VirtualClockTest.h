#pragma once
// The base fixture of tests that involve time or queues: the virtual clock is installed
// (background queues deterministic), the main run loop, the queues, once-flags and the other
// singletons start empty, and all is put back after the test. The real clock comes back only
// when the fixture is destroyed, after the members of the test's own fixture: what they
// measure at their end (a recording still running) is measured on the clock they started on.

#include <gtest/gtest.h>

#include <functional>

#include "platform/foundation/runloop/VirtualClock.h"
#include "tests/support/PlatformTest.h"

namespace kelotest {

// Empties the main run loop (queued blocks, timers, delayed work, modes) and the waiting
// background work, leaving other singletons alone: for tables of cases inside one test.
void resetRunLoopState();

// For real I/O: runs the main loop until no load is under way on the network and what the
// ended ones handed on has run, requests that work sent in turn included; no virtual time
// passes. False when loads are still under way after `realTimeoutSeconds`.
bool runUntilLoadsLanded(double realTimeoutSeconds = 30);

// Also a PlatformTest: fresh sandbox, settings and singletons.
class VirtualClockTest : public PlatformTest {
protected:
    ~VirtualClockTest() override;
    void SetUp() override;
    void TearDown() override;

    static void advance(double seconds) { platform::VirtualClock::advance(seconds); }
    static bool runUntilIdle() { return platform::VirtualClock::runUntilIdle(); }
    static double elapsed() { return platform::VirtualClock::elapsed(); }
    // Waits on the main loop for real I/O, at most `realTimeoutSeconds`.
    static bool runUntil(const std::function<bool()>& predicate, double realTimeoutSeconds = 30) {
        return platform::VirtualClock::runUntil(predicate, realTimeoutSeconds);
    }
};

}  // namespace kelotest
