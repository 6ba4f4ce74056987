#pragma once
// A destination of log messages: the console, a file, a capture for tests. Each wraps one
// spdlog sink and formats with a LogFormatter (the standard one unless set). Loggers receive
// messages once added to the facility (Log.h: addLogger).

#include <memory>
#include <mutex>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/logging/LogFormatter.h"

namespace spdlog::sinks {
class sink;
}

namespace platform::log {

class Logger : public NSObject {
public:
    // nullptr restores the standard formatter.
    void setLogFormatter(std::shared_ptr<LogFormatter> formatter);
    std::shared_ptr<LogFormatter> logFormatter() const;
    void flush();

    const std::shared_ptr<spdlog::sinks::sink>& sink() const { return sink_; }

protected:
    explicit Logger(std::shared_ptr<spdlog::sinks::sink> sink);

private:
    std::shared_ptr<spdlog::sinks::sink> sink_;
    mutable std::mutex mutex_;
    std::shared_ptr<LogFormatter> formatter_;
};

}  // namespace platform::log
