#pragma once
// One log event as loggers and formatters see it.

#include <cstddef>
#include <string>

#include "platform/foundation/values/NSDate.h"

namespace platform::log {

// Levels double as flags (error 1 ... verbose 16) for formatters that print them; as a
// threshold, a level lets through itself and every more severe one.
enum class Level : unsigned { Error = 1, Warn = 2, Info = 4, Debug = 8, Verbose = 16 };

// "error", "warn", "info", "debug", "verbose".
const char* levelName(Level level);

struct LogMessage {
    Level level = Level::Info;
    std::string message;   // already formatted and redacted
    std::string file;      // as the compiler named it
    std::string function;  // as the compiler named it
    unsigned line = 0;
    NSDate timestamp;      // read from the process clock (virtual in tests)
    std::size_t threadID = 0;

    unsigned flag() const { return static_cast<unsigned>(level); }
    // The file's last path component without its extension ("Log.cpp" -> "Log").
    std::string fileName() const;
};

}  // namespace platform::log
