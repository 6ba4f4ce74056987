#pragma once
// Console logging set-up at launch and the app's log line: U+0005, then "😉 <function> @ <file>
// <line>", and the message on the next line.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/logging/LogFormatter.h"

namespace platform::log {
class ConsoleLogger;
}

class KLLogPacker : public platform::log::LogFormatter {
public:
    // The shared console logger with this formatter and a colour per level, added for every
    // level.
    static void start();
    // The same set-up on a given console logger (start uses the shared one).
    static void configure(const std::shared_ptr<platform::log::ConsoleLogger>& console);

    std::optional<std::string> formatLogMessage(const platform::log::LogMessage& message) override;
};
