#pragma once
// The base fixture of tests that involve time or queues: the virtual clock is installed
// (background queues deterministic), the main run loop, the queues, once-flags and the other
// singletons start empty, and all is put back after the test.

#include <gtest/gtest.h>

#include <functional>

#include "platform/foundation/runloop/VirtualClock.h"
#include "tests/support/PlatformTest.h"

namespace kelotest {

// Empties the main run loop (queued blocks, timers, delayed work, modes) and the waiting
// background work, leaving other singletons alone: for tables of cases inside one test.
void resetRunLoopState();

// For real I/O: runs the main loop, waiting on real wake-ups, until no network load is in
// flight and the work their last events queued has run (loads that work started are waited
// for too); at most `realTimeoutSeconds` in all. No virtual time passes. Returns whether the
// loads ended in time. After it, nothing more comes from the network: what a test expects not
// to be sent, or not to arrive, is known.
bool settleLoads(double realTimeoutSeconds = 10);

// Also a PlatformTest: fresh sandbox, settings and singletons.
class VirtualClockTest : public PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static void advance(double seconds) { platform::VirtualClock::advance(seconds); }
    static bool runUntilIdle() { return platform::VirtualClock::runUntilIdle(); }
    static double elapsed() { return platform::VirtualClock::elapsed(); }
    // Waits on the main loop for real I/O, at most `realTimeoutSeconds`.
    static bool runUntil(const std::function<bool()>& predicate, double realTimeoutSeconds = 10) {
        return platform::VirtualClock::runUntil(predicate, realTimeoutSeconds);
    }
};

}  // namespace kelotest
