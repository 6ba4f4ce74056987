#pragma once
// Keeps what is logged in memory, for tests: the messages and the formatted lines.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/logging/Logger.h"

namespace platform::log {

class CaptureLogger : public Logger {
public:
    CaptureLogger();

    std::vector<LogMessage> messages() const;
    // Each message as this logger's formatter wrote it (dropped messages are absent).
    std::vector<std::string> lines() const;
    // True when some captured message text contains the needle.
    bool contains(std::string_view needle) const;
    void clear();
};

// Adds a CaptureLogger for the life of a scope: `ScopedLogCapture logs; ... logs->contains(...)`.
class ScopedLogCapture {
public:
    explicit ScopedLogCapture(Level threshold = Level::Verbose);
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    CaptureLogger* operator->() const { return logger_.get(); }
    CaptureLogger& operator*() const { return *logger_; }

private:
    std::shared_ptr<CaptureLogger> logger_;
};

}  // namespace platform::log
