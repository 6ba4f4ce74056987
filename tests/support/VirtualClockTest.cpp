#include "tests/support/VirtualClockTest.h"

#include "platform/foundation/runloop/Dispatch.h"

namespace kelotest {

void resetRunLoopState() {
    platform::resetDispatchForTesting();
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
