/*
 * Runs the main loop for tests in bounded real time and turns a wait that runs out into a failure
 * at the caller's line. The waits share one flag, which ranOut sets and startTestWaits clears;
 * together with the clock's stalled state it makes later waits return at once. The fixture
 * installs the virtual clock ahead of the base set-up.
 */
#include "tests/support/VirtualClockTest.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Dispatch.h"

namespace kelotest {

void resetRunLoopState() {
    platform::resetDispatchForTesting();
}

namespace {

bool gWaitedInVain = false;

double timeScale() { return platform::VirtualClock::realTimeScale(); }

void ranOut(const std::source_location& where, const std::string& what) {
    gWaitedInVain = true;
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << what;
}

std::string seconds(double value) {
    std::ostringstream out;
    out << value << " s";
    return out.str();
}

}  // namespace

bool waitedInVain() { return gWaitedInVain || platform::VirtualClock::stalled(); }

void startTestWaits() {
    gWaitedInVain = false;
    platform::VirtualClock::setStopAfterStall(true);
    platform::VirtualClock::setSettleLimit(platform::VirtualClock::kSettleRealSeconds * timeScale());
}

bool waitUntil(const std::function<bool()>& predicate, double realTimeoutSeconds, std::source_location where) {
    if (waitedInVain()) return false;
    // The widened bound is also the one the failure message prints: at a scale of 4 the default
    // wait reads as 40 s.
    realTimeoutSeconds *= timeScale();
    if (platform::VirtualClock::runUntil(predicate, realTimeoutSeconds)) return true;
    // A stall needs no flag here, since waitedInVain() also asks the clock.
    if (!platform::VirtualClock::stalled()) {
        ranOut(where, "waited " + seconds(realTimeoutSeconds) + " in vain for the condition of this line");
    }
    return false;
}

void pumpMainLoop(double realSeconds) {
    // The predicate never holds, so success cannot end the run early; unlike the waits' bounds,
    // realSeconds is not scaled.
    if (!waitedInVain()) platform::VirtualClock::runUntil([] { return false; }, realSeconds);
}

bool runUntilLoadsLanded(double realTimeoutSeconds, std::source_location where) {
    using namespace std::chrono;
    if (waitedInVain()) return false;
    realTimeoutSeconds *= timeScale();
    // One deadline covers all rounds: if the first takes 4 s of 10, the next gets at most 6.
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(realTimeoutSeconds));
    for (;;) {
        const double left = duration<double>(deadline - steady_clock::now()).count();
        const bool ended = platform::VirtualClock::runUntil([] { return platform::networkLoadsUnderWay() == 0; },
                                                            std::max(0.0, left));
        // Work queued by landed loads has to run before the count is read again, since it may
        // start new loads.
        platform::VirtualClock::runUntilIdle();
        if (!ended) {
            if (!platform::VirtualClock::stalled()) {
                ranOut(where, "waited " + seconds(realTimeoutSeconds) + " in vain for the network's loads to land: " +
                                  std::to_string(platform::networkLoadsUnderWay()) + " still under way");
            }
            return false;
        }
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
