/*
 * Builds one line from a message in order: UTC stamp when wanted, level initial, bare file name
 * with line, function and text.
 */
#include "platform/foundation/logging/LogFormatter.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace platform::log {

std::optional<std::string> StandardLogFormatter::formatLogMessage(const LogMessage& message) {
    static const char initials[] = {'E', 'W', 'I', 'D', 'V'};
    unsigned flag = message.flag();
    char initial = 'I';
    for (int i = 0; i < 5; ++i)
        if (flag == (1u << i)) initial = initials[i];

    std::string line;
    if (includesTimestamp_) {
        double seconds = message.timestamp.timeIntervalSince1970();
        // Floor keeps the fraction from going negative before 1970: -0.25 becomes second -1 with
        // 750 ms. The fraction is cut, not rounded, so 999.9 ms is written as 999.
        double whole = std::floor(seconds);
        auto millis = static_cast<int>((seconds - whole) * 1000.0);
        std::time_t t = static_cast<std::time_t>(whole);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char stamp[96];
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ ", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
        line += stamp;
    }
    std::string file = message.file;
    if (auto slash = file.find_last_of('/'); slash != std::string::npos) file.erase(0, slash + 1);
    line += initial;
    line += ' ';
    line += file;
    line += ':';
    line += std::to_string(message.line);
    line += ' ';
    line += message.function;
    line += ": ";
    line += message.message;
    return line;
}

}  // namespace platform::log
