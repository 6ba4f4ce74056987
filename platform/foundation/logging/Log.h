#pragma once
// The logging facility: five levels, fmt-style formatting, the caller's function, file and
// line taken automatically.
//
//   platform::log::info("loaded {} rides from {}", rides.size(), path);
//   platform::log::error("reply {} failed: {}", url, error);   // Value and objects print
//                                                              // their description
//
// Messages go to every logger added (console, file, capture), each with its own threshold;
// with no logger added nothing is written. Secrets are masked before any logger sees a
// message (Redaction.h); request bodies and headers are not to be passed here at all.

#include <fmt/core.h>

#include <memory>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/logging/LogMessage.h"
#include "platform/foundation/values/Value.h"

namespace platform::log {

class Logger;

// Adds a logger (or changes its threshold when already added).
void addLogger(std::shared_ptr<Logger> logger, Level threshold = Level::Verbose);
void removeLogger(const std::shared_ptr<Logger>& logger);
void removeAllLoggers();

// Where a log call was written. The compiler builtins behind std::source_location, usable
// by every compiler the build supports (clang 14 with libstdc++ 12 has no
// std::source_location); as a default argument it names the caller's place.
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), std::uint_least32_t line = __builtin_LINE(),
                                            const char* function = __builtin_FUNCTION()) noexcept {
        SourceLocation where;
        where.file_ = file;
        where.line_ = line;
        where.function_ = function;
        return where;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }
    constexpr const char* function_name() const noexcept { return function_; }

private:
    const char* file_ = "";
    std::uint_least32_t line_ = 0;
    const char* function_ = "";
};

// The facility-wide threshold (Verbose by default), checked before any formatting.
void setLevel(Level threshold);
Level level();
bool isEnabled(Level level);

// Writes text as it is (after redaction).
void write(Level level, std::string_view message,
           const SourceLocation& location = SourceLocation::current());
void flush();

// A format string with the place it was written. Literal strings are checked at compile time;
// fmt::runtime(text) passes a text built at run time (a bad one logs the raw text).
template <class... Args>
struct FormatAt {
    template <class S>
        requires std::is_convertible_v<const S&, std::string_view>
    consteval FormatAt(const S& text, SourceLocation where = SourceLocation::current())
        : format(text), location(where) {}
    FormatAt(decltype(fmt::runtime("")) text, SourceLocation where = SourceLocation::current())
        : format(text), location(where) {}

    fmt::format_string<Args...> format;
    SourceLocation location;
};

namespace detail {
void emit(Level level, const SourceLocation& location, fmt::string_view format, fmt::format_args args);

template <class... Args>
void log(Level level, const FormatAt<Args...>& format, Args&... args) {
    if (!isEnabled(level)) return;
    emit(level, format.location, format.format, fmt::make_format_args(args...));
}
}  // namespace detail

template <class... Args>
void error(FormatAt<std::type_identity_t<Args>...> format, Args&&... args) {
    detail::log<std::type_identity_t<Args>...>(Level::Error, format, args...);
}
template <class... Args>
void warn(FormatAt<std::type_identity_t<Args>...> format, Args&&... args) {
    detail::log<std::type_identity_t<Args>...>(Level::Warn, format, args...);
}
template <class... Args>
void info(FormatAt<std::type_identity_t<Args>...> format, Args&&... args) {
    detail::log<std::type_identity_t<Args>...>(Level::Info, format, args...);
}
template <class... Args>
void debug(FormatAt<std::type_identity_t<Args>...> format, Args&&... args) {
    detail::log<std::type_identity_t<Args>...>(Level::Debug, format, args...);
}
template <class... Args>
void verbose(FormatAt<std::type_identity_t<Args>...> format, Args&&... args) {
    detail::log<std::type_identity_t<Args>...>(Level::Verbose, format, args...);
}

}  // namespace platform::log

// Values and objects print as their description ("%@" in printf-style formats). Only a
// plain "{}" is accepted, with no format options.
namespace platform::log::detail {
struct DescriptionFormatter {
    constexpr auto parse(fmt::format_parse_context& context) { return context.begin(); }
    template <class Context>
    auto write(std::string_view text, Context& context) const {
        auto out = context.out();
        for (char c : text) *out++ = c;
        return out;
    }
};
}  // namespace platform::log::detail

template <>
struct fmt::formatter<Value> : platform::log::detail::DescriptionFormatter {
    template <class Context>
    auto format(const Value& value, Context& context) const {
        return write(value.description(), context);
    }
};

template <class T>
struct fmt::formatter<std::shared_ptr<T>, char, std::enable_if_t<std::is_base_of_v<NSObject, T>>>
    : platform::log::detail::DescriptionFormatter {
    template <class Context>
    auto format(const std::shared_ptr<T>& object, Context& context) const {
        return write(object ? object->description() : std::string("(null)"), context);
    }
};
