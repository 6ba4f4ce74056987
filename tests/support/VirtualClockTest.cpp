#include "tests/support/VirtualClockTest.h"

#include <algorithm>
#include <chrono>

#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Dispatch.h"

namespace kelotest {

void resetRunLoopState() {
    platform::resetDispatchForTesting();
}

bool settleLoads(double realTimeoutSeconds) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(realTimeoutSeconds));
    for (;;) {
        const double left = std::max(0.0, duration<double>(deadline - steady_clock::now()).count());
        if (!platform::VirtualClock::runUntil([] { return platform::networkLoadsInFlight() == 0; }, left)) return false;
        platform::VirtualClock::runUntilIdle();
        if (platform::networkLoadsInFlight() == 0) return true;
    }
}

void VirtualClockTest::SetUp() {
    platform::VirtualClock::install();
    PlatformTest::SetUp();  // empties the run loop; boot hooks then run on the virtual clock
}

void VirtualClockTest::TearDown() {
    PlatformTest::TearDown();
    platform::VirtualClock::uninstall();
}

}  // namespace kelotest
