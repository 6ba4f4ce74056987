#include "tests/support/VirtualClockTest.h"

#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"

namespace kelotest {

void resetRunLoopState() {
    platform::resetDispatchForTesting();
    platform::resetDispatchOnceForTesting();
    NSNotificationCenter::defaultCenter()->resetForTesting();
}

void VirtualClockTest::SetUp() {
    platform::VirtualClock::install();
    resetRunLoopState();
    PlatformTest::SetUp();  // boot hooks then run on the virtual clock
}

void VirtualClockTest::TearDown() {
    PlatformTest::TearDown();
    resetRunLoopState();
    platform::VirtualClock::uninstall();
}

}  // namespace kelotest
