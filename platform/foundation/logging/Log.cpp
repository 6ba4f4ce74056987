/*
 * Carries a log call from its level check to the loggers. emit formats the arguments, write masks
 * secrets and stamps the time, and one spdlog logger passes the text to a fan-out sink holding a
 * sink per added logger. All of this shares one Facility: the mutex guards changes to the logger
 * list, while the level check reads only atomics. Adding the first logger also routes problem
 * reports into the log.
 */
#include "platform/foundation/logging/Log.h"

#include <spdlog/sinks/dist_sink.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/logging/Logger.h"
#include "platform/foundation/logging/Redaction.h"
#include "platform/foundation/logging/SpdlogBridge.h"

namespace platform::log {

namespace {

struct Facility {
    std::shared_ptr<spdlog::sinks::dist_sink_mt> fanOut = std::make_shared<spdlog::sinks::dist_sink_mt>();
    // Not in spdlog's registry: nothing else can reach or drop it.
    spdlog::logger logger{"kelo", fanOut};
    std::mutex mutex;
    std::vector<std::shared_ptr<Logger>> loggers;
    std::atomic<unsigned> threshold{static_cast<unsigned>(Level::Verbose)};
    std::atomic<bool> hasLoggers{false};

    Facility() {
        // spdlog loggers start at info, which would hold back finer levels before any sink's own
        // threshold is tried.
        logger.set_level(spdlog::level::trace);
        logger.flush_on(spdlog::level::warn);
    }
};

// Never destroyed, so logging from other static destructors stays safe.
Facility& facility() {
    static Facility* f = new Facility();
    return *f;
}

// Problems the layer absorbs (unknown keys, refused values) become warnings once there is a
// logger to see them; before that they go where they went.
void takeOverProblemReports() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The handler needs its predecessor, which is known only once setProblemHandler returns,
        // so both share this holder. Installing once keeps the chain from growing with every
        // logger added.
        auto previous = std::make_shared<ProblemHandler>();
        *previous = setProblemHandler([previous](std::string_view text) {
            if (isEnabled(Level::Warn)) write(Level::Warn, text);
            else if (*previous) (*previous)(text);
            else std::fprintf(stderr, "kelo: %.*s\n", static_cast<int>(text.size()), text.data());
        });
    });
}

}  // namespace

void addLogger(std::shared_ptr<Logger> logger, Level threshold) {
    if (!logger) return;
    Facility& f = facility();
    std::lock_guard lock(f.mutex);
    logger->sink()->set_level(detail::toSpdlog(threshold));
    // A logger already present only gets its new threshold; a second copy of its sink would
    // deliver every message twice.
    if (std::find(f.loggers.begin(), f.loggers.end(), logger) != f.loggers.end()) return;
    f.fanOut->add_sink(logger->sink());
    f.loggers.push_back(std::move(logger));
    f.hasLoggers = true;
    takeOverProblemReports();
}

void removeLogger(const std::shared_ptr<Logger>& logger) {
    Facility& f = facility();
    std::lock_guard lock(f.mutex);
    auto it = std::find(f.loggers.begin(), f.loggers.end(), logger);
    if (it == f.loggers.end()) return;
    f.fanOut->remove_sink(logger->sink());
    f.loggers.erase(it);
    f.hasLoggers = !f.loggers.empty();
}

void removeAllLoggers() {
    Facility& f = facility();
    std::lock_guard lock(f.mutex);
    f.fanOut->set_sinks({});
    f.loggers.clear();
    f.hasLoggers = false;
}

void setLevel(Level threshold) {
    facility().threshold = static_cast<unsigned>(threshold);
}

Level level() {
    return static_cast<Level>(facility().threshold.load());
}

bool isEnabled(Level level) {
    const Facility& f = facility();
    // Smaller is more severe: with the threshold at Info, 4, Error 1 and Warn 2 pass and Debug 8
    // does not.
    return f.hasLoggers && static_cast<unsigned>(level) <= f.threshold;
}

void write(Level level, std::string_view message, const SourceLocation& location) {
    if (!isEnabled(level)) return;
    // Masking the finished text covers secrets whether they came from the format or an argument.
    std::string text = redact(message);
    // Taken from NSDate rather than left to spdlog, so that lines follow the process clock.
    auto seconds = std::chrono::duration<double>(NSDate::date().timeIntervalSince1970());
    auto time = spdlog::log_clock::time_point(std::chrono::duration_cast<spdlog::log_clock::duration>(seconds));
    spdlog::source_loc where{location.file_name(), static_cast<int>(location.line()), location.function_name()};
    // This overload takes finished text, so braces in a message are not parsed as a format.
    facility().logger.log(time, where, detail::toSpdlog(level), text);
}

void flush() {
    facility().logger.flush();
}

namespace detail {

void emit(Level level, const SourceLocation& location, fmt::string_view format, fmt::format_args args) {
    std::string text;
    try {
        text = fmt::vformat(format, args);
    } catch (const std::exception&) {
        // Only run-time format strings get here; keep the message rather than lose it.
        text.assign(format.data(), format.size());
    }
    write(level, text, location);
}

}  // namespace detail

}  // namespace platform::log
