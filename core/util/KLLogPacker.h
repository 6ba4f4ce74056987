#pragma once
// Console logging set-up at launch and the app's log line: U+0005, then "😉 <function> @ <file>
// <line>", and the message on the next line.

#include <optional>
#include <string>

#include "platform/foundation/logging/LogFormatter.h"

class KLLogPacker : public platform::log::LogFormatter {
public:
    // The shared console logger with this formatter and a colour per level, added for every
    // level.
    static void start();

    std::optional<std::string> formatLogMessage(const platform::log::LogMessage& message) override;
};
