/*
 * Writes formatted log lines to a stdio stream and, when allowed, wraps them in the colour set for
 * their level. ConsoleLogger's setters go through consoleSink to the ConsoleSink, which keeps the
 * mode and colours under the same lock that base_sink holds while a line is written. A change
 * therefore takes effect between lines, never inside one.
 */
#include "platform/foundation/logging/ConsoleLogger.h"

#include <spdlog/sinks/base_sink.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/logging/SpdlogBridge.h"

namespace platform::log {

namespace {

// Level values are powers of two, so they cannot index the five colour slots directly; Verbose,
// 16, becomes 4. A value outside the enum falls back to the Info slot, which stays in range.
int levelIndex(Level level) {
    switch (level) {
        case Level::Error: return 0;
        case Level::Warn: return 1;
        case Level::Info: return 2;
        case Level::Debug: return 3;
        case Level::Verbose: return 4;
    }
    return 2;
}

class ConsoleSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // The stream is borrowed: nothing here closes it, so it must outlive the sink.
    explicit ConsoleSink(std::FILE* stream) : stream_(stream ? stream : stderr) {}

    void setMode(ColorMode mode) {
        std::lock_guard lock(mutex_);
        mode_ = mode;
    }
    ColorMode mode() {
        std::lock_guard lock(mutex_);
        return mode_;
    }
    void setColor(Level level, std::optional<std::string> escape) {
        std::lock_guard lock(mutex_);
        colors_[levelIndex(level)] = std::move(escape);
    }

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        spdlog::memory_buf_t line;
        formatter_->format(message, line);
        if (line.size() == 0) return;  // dropped by the formatter
        std::size_t body = line.size();
        // The line break is held back so that the reset goes before it: colour, text, reset,
        // break.
        if (line.data()[body - 1] == '\n') --body;
        const auto& color = colors_[levelIndex(detail::fromSpdlog(message.level))];
        bool paint = color && usesColors();
        if (paint) std::fwrite(color->data(), 1, color->size(), stream_);
        std::fwrite(line.data(), 1, body, stream_);
        if (paint) std::fwrite("\x1b[0m", 1, 4, stream_);
        std::fwrite(line.data() + body, 1, line.size() - body, stream_);
    }
    void flush_() override { std::fflush(stream_); }

private:
    bool usesColors() const {
        switch (mode_) {
            case ColorMode::Never: return false;
            case ColorMode::Always: return true;
            case ColorMode::Terminal: {
                const char* term = std::getenv("TERM");
                return ::isatty(::fileno(stream_)) && !(term && std::strcmp(term, "dumb") == 0);
            }
        }
        return false;
    }

    std::FILE* stream_;
    ColorMode mode_ = ColorMode::Never;
    std::array<std::optional<std::string>, 5> colors_;
};

ConsoleSink& consoleSink(const Logger& logger) {
    return static_cast<ConsoleSink&>(*logger.sink());
}

}  // namespace

ConsoleLogger::ConsoleLogger(std::FILE* stream) : Logger(std::make_shared<ConsoleSink>(stream)) {}

std::shared_ptr<ConsoleLogger> ConsoleLogger::sharedInstance() {
    static const std::shared_ptr<ConsoleLogger> shared = std::make_shared<ConsoleLogger>(stderr);
    return shared;
}

void ConsoleLogger::setColorsEnabled(bool enabled) {
    setColorMode(enabled ? ColorMode::Terminal : ColorMode::Never);
}

bool ConsoleLogger::colorsEnabled() const {
    // Reports the mode, not the stream: in Terminal mode this is true even when output goes to a
    // pipe and is written plain.
    return consoleSink(*this).mode() != ColorMode::Never;
}

void ConsoleLogger::setColorMode(ColorMode mode) {
    consoleSink(*this).setMode(mode);
}

void ConsoleLogger::setForegroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, Level level) {
    // to_string widens the bytes to int, so 196, 26, 22 come out as digits: ESC[38;2;196;26;22m.
    consoleSink(*this).setColor(level, "\x1b[38;2;" + std::to_string(red) + ";" + std::to_string(green) + ";" +
                                           std::to_string(blue) + "m");
}

void ConsoleLogger::clearColor(Level level) {
    consoleSink(*this).setColor(level, std::nullopt);
}

}  // namespace platform::log
