#pragma once
// Between our log types and spdlog's: level mapping, messages, and the spdlog formatter that
// asks a LogFormatter. For the logging sources only.

#include <spdlog/formatter.h>
#include <spdlog/spdlog.h>

#include <memory>

#include "platform/foundation/logging/LogFormatter.h"
#include "platform/foundation/logging/LogMessage.h"

namespace platform::log::detail {

spdlog::level::level_enum toSpdlog(Level level);
Level fromSpdlog(spdlog::level::level_enum level);
LogMessage messageFrom(const spdlog::details::log_msg& message);

// Writes the LogFormatter's text and a line break; writes nothing when it drops the message.
class FormatterAdapter final : public spdlog::formatter {
public:
    explicit FormatterAdapter(std::shared_ptr<LogFormatter> formatter) : formatter_(std::move(formatter)) {}
    void format(const spdlog::details::log_msg& message, spdlog::memory_buf_t& dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override {
        return std::make_unique<FormatterAdapter>(formatter_);
    }

private:
    std::shared_ptr<LogFormatter> formatter_;
};

}  // namespace platform::log::detail
