/*
 * Puts a test's URL loading on the virtual clock and takes it down in the reverse order of setup:
 * loads, run loop, platform, and last the clock, in the destructor.
 */
#include "tests/support/NetworkTest.h"

#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "tests/support/VirtualClockTest.h"

namespace kelotest {

void NetworkTest::SetUp() {
    // Before the boot hooks run: what they start is on the clock of the test.
    platform::VirtualClock::install();
    PlatformTest::SetUp();
    resetRunLoopState();
    platform::resetURLLoading();
}

void NetworkTest::TearDown() {
    auto transport = platform::ScriptedTransport::shared();
    if (!allowMisses_) {
        // Each miss is a non-fatal failure, so all are reported and the cleanup below still runs.
        for (const auto& miss : transport->misses()) {
            ADD_FAILURE() << "no scripted reply for " << miss.method << " " << miss.url;
        }
    }
    platform::resetURLLoading();
    resetRunLoopState();
    PlatformTest::TearDown();
}

NetworkTest::~NetworkTest() {
    platform::VirtualClock::uninstall();
}

platform::ScriptedTransport& NetworkTest::scripted() {
    auto transport = platform::ScriptedTransport::shared();
    // Installing only when needed keeps repeated calls within a test on the same transport.
    if (!transport->isInstalled()) transport->install();
    return *transport;
}

void NetworkTest::advance(double seconds) {
    platform::VirtualClock::advance(seconds);
}

bool NetworkTest::runUntilIdle() {
    return platform::VirtualClock::runUntilIdle();
}

}  // namespace kelotest
