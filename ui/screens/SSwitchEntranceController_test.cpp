/*
 * Checks on a virtual clock that delayed blocks run once and in order of their due times, and that
 * the shared instance is a single object that can also run a block directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/VirtualClockTest.h"
#include "ui/screens/SSwitchEntranceController.h"

namespace {

using DelayedBlockTest = kelotest::VirtualClockTest;

TEST_F(DelayedBlockTest, RunsAfterTheDelayInOrder) {
    std::vector<std::string> ran;
    SSwitchEntranceController::setDelayPerformBlock([&] { ran.push_back("a"); }, 0.3);
    SSwitchEntranceController::setDelayPerformBlock([&] { ran.push_back("b"); }, 0.3);
    SSwitchEntranceController::setDelayPerformBlock([&] { ran.push_back("early"); }, 0.1);
    SSwitchEntranceController::setDelayPerformBlock(nullptr, 0.2);  // does nothing when due
    SSwitchEntranceController::setDelayPerformBlock([&] { ran.push_back("next turn"); }, 0);
    EXPECT_TRUE(ran.empty());  // never inside the call

    // No time passes here, so only the block with delay 0 is due.
    runUntilIdle();
    EXPECT_EQ(ran, std::vector<std::string>{"next turn"});
    advance(0.1);
    EXPECT_EQ(ran, (std::vector<std::string>{"next turn", "early"}));
    // The clock is now at 0.1 + 0.19 = 0.29, just short of the 0.3 that a and b wait for.
    advance(0.19);
    EXPECT_EQ(ran.size(), 2u);
    advance(0.01);
    EXPECT_EQ(ran, (std::vector<std::string>{"next turn", "early", "a", "b"}));
    advance(10);
    EXPECT_EQ(ran.size(), 4u);  // each ran once
}

TEST_F(DelayedBlockTest, SharedInstanceAndDirectPerform) {
    auto shared = SSwitchEntranceController::sharedInstance();
    EXPECT_EQ(shared, SSwitchEntranceController::sharedInstance());
    int runs = 0;
    shared->delayPerform([&] { ++runs; });
    shared->delayPerform(nullptr);
    EXPECT_EQ(runs, 1);

    // A block scheduled from inside a block runs after its own delay.
    SSwitchEntranceController::setDelayPerformBlock(
        [&] { SSwitchEntranceController::setDelayPerformBlock([&] { ++runs; }, 1); }, 1);
    // The outer block is due at 1 and schedules the inner one for 1 + 1 = 2, so at 1.5 only the
    // direct call has counted.
    advance(1.5);
    EXPECT_EQ(runs, 1);
    advance(0.5);
    EXPECT_EQ(runs, 2);
}

}  // namespace
