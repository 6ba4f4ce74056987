#include "platform/foundation/logging/Logger.h"

#include <spdlog/sinks/sink.h>

#include <chrono>

#include "platform/foundation/logging/SpdlogBridge.h"

namespace platform::log {

namespace detail {

spdlog::level::level_enum toSpdlog(Level level) {
    switch (level) {
        case Level::Error: return spdlog::level::err;
        case Level::Warn: return spdlog::level::warn;
        case Level::Info: return spdlog::level::info;
        case Level::Debug: return spdlog::level::debug;
        case Level::Verbose: return spdlog::level::trace;
    }
    return spdlog::level::info;
}

// Not an exact inverse of toSpdlog: critical folds into Error, and whatever has no case of its
// own, trace included, becomes Verbose.
Level fromSpdlog(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::critical:
        case spdlog::level::err: return Level::Error;
        case spdlog::level::warn: return Level::Warn;
        case spdlog::level::info: return Level::Info;
        case spdlog::level::debug: return Level::Debug;
        default: return Level::Verbose;
    }
}

LogMessage messageFrom(const spdlog::details::log_msg& message) {
    LogMessage out;
    out.level = fromSpdlog(message.level);
    // The payload is a view that spdlog guarantees only during the call, so the text is copied.
    out.message.assign(message.payload.data(), message.payload.size());
    if (message.source.filename) out.file = message.source.filename;
    if (message.source.funcname) out.function = message.source.funcname;
    out.line = message.source.line > 0 ? static_cast<unsigned>(message.source.line) : 0;
    auto since = std::chrono::duration<double>(message.time.time_since_epoch()).count();
    out.timestamp = NSDate::dateWithTimeIntervalSince1970(since);
    out.threadID = message.thread_id;
    return out;
}

void FormatterAdapter::format(const spdlog::details::log_msg& message, spdlog::memory_buf_t& dest) {
    std::optional<std::string> text = formatter_->formatLogMessage(messageFrom(message));
    // No text means no line break either, so a dropped message leaves no blank line.
    if (!text) return;
    dest.append(text->data(), text->data() + text->size());
    dest.push_back('\n');
}

}  // namespace detail

Logger::Logger(std::shared_ptr<spdlog::sinks::sink> sink) : sink_(std::move(sink)) {
    // Needs a non-null sink, since it is used at once; afterwards logFormatter() has a formatter
    // to return.
    setLogFormatter(nullptr);
}

void Logger::setLogFormatter(std::shared_ptr<LogFormatter> formatter) {
    if (!formatter) formatter = std::make_shared<StandardLogFormatter>();
    {
        std::lock_guard lock(mutex_);
        formatter_ = formatter;
    }
    sink_->set_formatter(std::make_unique<detail::FormatterAdapter>(std::move(formatter)));
}

std::shared_ptr<LogFormatter> Logger::logFormatter() const {
    std::lock_guard lock(mutex_);
    return formatter_;
}

void Logger::flush() {
    sink_->flush();
}

}  // namespace platform::log
