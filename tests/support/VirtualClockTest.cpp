#include "tests/support/VirtualClockTest.h"

#include <algorithm>
#include <chrono>

#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Dispatch.h"

namespace kelotest {

void resetRunLoopState() {
    platform::resetDispatchForTesting();
}

bool runUntilLoadsLanded(double realTimeoutSeconds) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(realTimeoutSeconds));
    for (;;) {
        const double left = duration<double>(deadline - steady_clock::now()).count();
        const bool ended = platform::VirtualClock::runUntil([] { return platform::networkLoadsUnderWay() == 0; },
                                                            std::max(0.0, left));
        platform::VirtualClock::runUntilIdle();
        if (!ended) return false;
        if (platform::networkLoadsUnderWay() == 0) return true;  // else what landed sent more
    }
}

void VirtualClockTest::SetUp() {
    platform::VirtualClock::install();
    PlatformTest::SetUp();  // empties the run loop; boot hooks then run on the virtual clock
}

void VirtualClockTest::TearDown() {
    PlatformTest::TearDown();
}

VirtualClockTest::~VirtualClockTest() {
    platform::VirtualClock::uninstall();
}

}  // namespace kelotest
