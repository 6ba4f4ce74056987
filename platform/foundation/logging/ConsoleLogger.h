#pragma once
// Writes log lines to a terminal stream (stderr for the shared instance), optionally in a
// foreground colour per level (24-bit ANSI escapes; no background).

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/foundation/logging/Logger.h"

namespace platform::log {

enum class ColorMode {
    Never,
    Terminal,  // only when the stream is a terminal
    Always,
};

class ConsoleLogger : public Logger {
public:
    // Use alloc<ConsoleLogger>(stream) for another stream (tests use a memory stream).
    explicit ConsoleLogger(std::FILE* stream = stderr);
    static std::shared_ptr<ConsoleLogger> sharedInstance();

    // Enabled means ColorMode::Terminal. Off by default.
    void setColorsEnabled(bool enabled);
    bool colorsEnabled() const;
    void setColorMode(ColorMode mode);

    // The foreground colour of a level's lines; a level without one is written plain.
    void setForegroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, Level level);
    void clearColor(Level level);
};

}  // namespace platform::log
