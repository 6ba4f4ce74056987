#include "tests/support/VirtualClockTest.h"

#include "platform/foundation/runloop/Dispatch.h"

namespace kelotest {

void resetRunLoopState() {
    platform::resetDispatchForTesting();
    platform::resetDispatchOnceForTesting();
}

void VirtualClockTest::SetUp() {
    platform::VirtualClock::install();
    resetRunLoopState();
}

void VirtualClockTest::TearDown() {
    resetRunLoopState();
    platform::VirtualClock::uninstall();
}

}  // namespace kelotest
