#pragma once
// The fixture of tests that load URLs: a PlatformTest on the virtual clock whose URL loading
// starts from its defaults (reachable, default user agent, no transports) and ends with every
// load cancelled. Scripted replies come from scripted(), which is installed on first use: from
// then on every request of the test goes to it (setPassThroughBase sends the unanswered ones to
// a peer). A request no rule answered fails the test unless allowScriptedMisses() was called.

#include <functional>
#include <source_location>

#include "platform/foundation/net/ScriptedTransport.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/VirtualClockTest.h"  // runUntilLoadsLanded

namespace kelotest {

class NetworkTest : public PlatformTest {
protected:
    // The real clock comes back here, after the members of the test's own fixture are gone
    // (see VirtualClockTest).
    ~NetworkTest() override;
    void SetUp() override;
    void TearDown() override;

    platform::ScriptedTransport& scripted();
    void allowScriptedMisses() { allowMisses_ = true; }

    static void advance(double seconds);
    static bool runUntilIdle();
    // Waits on the main loop for real I/O, at most `realTimeoutSeconds` (waitUntil).
    static bool runUntil(const std::function<bool()>& predicate, double realTimeoutSeconds = kWaitSeconds,
                         std::source_location where = std::source_location::current()) {
        return waitUntil(predicate, realTimeoutSeconds, where);
    }

private:
    bool allowMisses_ = false;
};

}  // namespace kelotest
