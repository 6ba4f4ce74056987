#pragma once
// Turns a log message into the text a logger writes (without the final line break).

#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/logging/LogMessage.h"

namespace platform::log {

class LogFormatter : public NSObject {
public:
    // nullopt drops the message for the logger that uses this formatter. Called on the thread
    // that logs, under the logger's lock.
    virtual std::optional<std::string> formatLogMessage(const LogMessage& message) = 0;
};

// "2026-12-13T07:38:14.123Z E Foo.cpp:42 run: message" -- UTC time (optional), the level's
// initial, file name and line, function, message.
class StandardLogFormatter : public LogFormatter {
public:
    explicit StandardLogFormatter(bool includesTimestamp = true) : includesTimestamp_(includesTimestamp) {}
    std::optional<std::string> formatLogMessage(const LogMessage& message) override;

private:
    bool includesTimestamp_;
};

}  // namespace platform::log
