#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/KLLogPacker.h"
#include "core/util/SSwitchEntranceController.h"
#include "platform/foundation/logging/ConsoleLogger.h"
#include "platform/foundation/logging/Log.h"
#include "tests/support/MemoryStream.h"
#include "tests/support/VirtualClockTest.h"

namespace {

using namespace platform::log;

using kelotest::MemoryStream;

using LogPackerTest = kelotest::VirtualClockTest;

TEST_F(LogPackerTest, LineFormat) {
    LogMessage message;
    message.level = Level::Warn;
    message.function = "void KLOrderHandler::handle(int)";
    message.file = "/src/trip/KLOrderHandler.cpp";
    message.line = 42;
    message.message = "ride 7 reloaded\nsecond line";
    EXPECT_EQ(alloc<KLLogPacker>()->formatLogMessage(message),
              "\x05😉 void KLOrderHandler::handle(int) @ KLOrderHandler 42\nride 7 reloaded\nsecond line");
}

TEST_F(LogPackerTest, ConsoleColoursPerLevel) {
    MemoryStream stream;
    auto console = alloc<ConsoleLogger>(stream.file);
    KLLogPacker::configure(console);
    EXPECT_TRUE(console->colorsEnabled());
    EXPECT_TRUE(std::dynamic_pointer_cast<KLLogPacker>(console->logFormatter()));
    console->setColorMode(ColorMode::Always);  // a memory stream is no terminal
    addLogger(console);
    error("e");
    warn("w");
    info("i");
    debug("d");
    verbose("v");
    removeLogger(console);
    const std::string text = stream.text();
    for (const char* colour : {"\x1b[38;2;196;26;22m\x05", "\x1b[38;2;228;124;72m\x05", "\x1b[38;2;0;116;0m\x05",
                               "\x1b[38;2;14;14;255m\x05", "\x1b[38;2;101;101;101m\x05"}) {
        EXPECT_NE(text.find(colour), std::string::npos) << colour + 2;
    }
}

TEST_F(LogPackerTest, StartSetsUpTheSharedConsole) {
    auto console = ConsoleLogger::sharedInstance();
    KLLogPacker::start();
    EXPECT_TRUE(std::dynamic_pointer_cast<KLLogPacker>(console->logFormatter()));
    EXPECT_TRUE(console->colorsEnabled());
    removeLogger(console);
    console->setLogFormatter(nullptr);
    console->setColorsEnabled(false);
}

using DelayedBlockTest = kelotest::VirtualClockTest;

TEST_F(DelayedBlockTest, RunsAfterTheDelayInOrder) {
    std::vector<std::string> ran;
    SSwitchEntranceController::setDelayPerformBlock([&] { ran.push_back("a"); }, 0.3);
    SSwitchEntranceController::setDelayPerformBlock([&] { ran.push_back("b"); }, 0.3);
    SSwitchEntranceController::setDelayPerformBlock([&] { ran.push_back("early"); }, 0.1);
    SSwitchEntranceController::setDelayPerformBlock(nullptr, 0.2);  // does nothing when due
    SSwitchEntranceController::setDelayPerformBlock([&] { ran.push_back("next turn"); }, 0);
    EXPECT_TRUE(ran.empty());  // never inside the call

    runUntilIdle();
    EXPECT_EQ(ran, std::vector<std::string>{"next turn"});
    advance(0.1);
    EXPECT_EQ(ran, (std::vector<std::string>{"next turn", "early"}));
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
    advance(1.5);
    EXPECT_EQ(runs, 1);
    advance(0.5);
    EXPECT_EQ(runs, 2);
}

}  // namespace
