#include "core/util/KLLogPacker.h"

#include "platform/foundation/logging/ConsoleLogger.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/text/NSString.h"

void KLLogPacker::start() {
    auto console = platform::log::ConsoleLogger::sharedInstance();
    configure(console);
    platform::log::addLogger(console, platform::log::Level::Verbose);
}

void KLLogPacker::configure(const std::shared_ptr<platform::log::ConsoleLogger>& console) {
    using platform::log::Level;
    if (!console) return;
    console->setLogFormatter(alloc<KLLogPacker>());
    console->setColorsEnabled(true);
    console->setForegroundColor(196, 26, 22, Level::Error);
    console->setForegroundColor(228, 124, 72, Level::Warn);
    console->setForegroundColor(0, 116, 0, Level::Info);
    console->setForegroundColor(14, 14, 255, Level::Debug);
    console->setForegroundColor(101, 101, 101, Level::Verbose);
}

std::optional<std::string> KLLogPacker::formatLogMessage(const platform::log::LogMessage& message) {
    return "\x05" + NSString::stringWithFormat("😉 %@ @ %@ %@\n%@", message.function, message.fileName(),
                                               message.line, message.message);
}
