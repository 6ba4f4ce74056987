/*
 * Stores each delivered message in a sink as a LogMessage and, unless the formatter drops it, as a
 * line of text. The loggers reach that sink through captureSink, and readers get copies taken
 * under the sink's lock, so other threads may go on logging. ScopedLogCapture ties registration
 * with the facility to a scope.
 */
#include "platform/foundation/logging/CaptureLogger.h"

#include <spdlog/sinks/base_sink.h>

#include <mutex>

#include "platform/foundation/logging/Log.h"
#include "platform/foundation/logging/SpdlogBridge.h"

namespace platform::log {

namespace {

class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<LogMessage> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        messages_.clear();
        lines_.clear();
    }

protected:
    // Runs with mutex_ already held by base_sink, so it must not call the locking methods above.
    void sink_it_(const spdlog::details::log_msg& message) override {
        messages_.push_back(detail::messageFrom(message));
        spdlog::memory_buf_t line;
        formatter_->format(message, line);
        // Empty output means the formatter dropped the message, which stays in messages_; the
        // return also keeps back() off an empty string.
        if (line.size() == 0) return;
        std::string text(line.data(), line.size());
        if (text.back() == '\n') text.pop_back();
        lines_.push_back(std::move(text));
    }
    void flush_() override {}

private:
    std::vector<LogMessage> messages_;
    std::vector<std::string> lines_;
};

// The cast is unchecked: pass only a logger whose constructor made a CaptureSink.
CaptureSink& captureSink(const Logger& logger) {
    return static_cast<CaptureSink&>(*logger.sink());
}

}  // namespace

CaptureLogger::CaptureLogger() : Logger(std::make_shared<CaptureSink>()) {}

std::vector<LogMessage> CaptureLogger::messages() const {
    return captureSink(*this).messages();
}

std::vector<std::string> CaptureLogger::lines() const {
    return captureSink(*this).lines();
}

bool CaptureLogger::contains(std::string_view needle) const {
    for (const auto& m : messages())
        if (m.message.find(needle) != std::string::npos) return true;
    return false;
}

void CaptureLogger::clear() {
    captureSink(*this).clear();
}

ScopedLogCapture::ScopedLogCapture(Level threshold) : logger_(std::make_shared<CaptureLogger>()) {
    addLogger(logger_, threshold);
}

ScopedLogCapture::~ScopedLogCapture() {
    removeLogger(logger_);
}

}  // namespace platform::log
