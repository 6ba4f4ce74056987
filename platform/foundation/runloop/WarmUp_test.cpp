#include "platform/foundation/runloop/WarmUp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "platform/foundation/runloop/BackgroundExecutor.h"
#include "platform/foundation/runloop/NSThread.h"
#include "tests/support/VirtualClockTest.h"

namespace {

using platform::WarmUp;

constexpr WarmUp kEvery[] = {WarmUp::CommonFaces, WarmUp::LaunchHeap, WarmUp::SigningTimeStamp, WarmUp::CipherLibrary,
                             WarmUp::ChatRowPictures, WarmUp::ChatPagePixels, WarmUp::ChatTextGlyphs};
static_assert(std::size(kEvery) == platform::kWarmUpCount);

class WarmUpTest : public kelotest::VirtualClockTest {
protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        platform::resetWarmUpsForTesting();
    }
    void TearDown() override {
        platform::resetWarmUpsForTesting();
        VirtualClockTest::TearDown();
    }
};

// Each warm-up of the list runs its work once, on a worker, after the call returned, however
// often it is asked for; one started leaves the others free to start.
TEST_F(WarmUpTest, EachRunsOnceOnAWorkerWhoeverAsksAgain) {
    std::set<std::string> names;
    for (WarmUp which : kEvery) {
        SCOPED_TRACE(std::string(platform::warmUpName(which)));
        EXPECT_TRUE(names.insert(std::string(platform::warmUpName(which))).second);
        int ran = 0;
        bool onMain = true;
        EXPECT_FALSE(platform::warmUpStarted(which));
        EXPECT_TRUE(platform::warmUp(which, [&] {
            ++ran;
            onMain = NSThread::isMainThread();
        }));
        EXPECT_FALSE(platform::warmUp(which, [&] { ran += 10; }));
        EXPECT_TRUE(platform::warmUpStarted(which));
        EXPECT_EQ(ran, 0);  // returned at once
        runUntilIdle();
        EXPECT_EQ(ran, 1);
        EXPECT_FALSE(onMain);
        EXPECT_FALSE(platform::warmUp(which, [&] { ran += 100; }));
        runUntilIdle();
        EXPECT_EQ(ran, 1);
    }
}

// A warm-up still waiting for a worker when the process starts to exit does not run: what it
// would warm is being taken down. The child's own exit handler, made before the warm-up,
// runs the waiting work as a worker would get to it during the exit.
TEST_F(WarmUpTest, WorkNotBegunWhenTheProcessExitsIsSkipped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto exitWithWarmUpWaiting = [] {
        std::atexit([] { platform::BackgroundExecutor::runPending(); });
        platform::warmUp(WarmUp::CommonFaces, [] { std::_Exit(3); });
        std::exit(0);
    };
    EXPECT_EXIT(exitWithWarmUpWaiting(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
