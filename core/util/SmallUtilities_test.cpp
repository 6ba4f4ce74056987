#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/KLLogPacker.h"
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

}  // namespace
