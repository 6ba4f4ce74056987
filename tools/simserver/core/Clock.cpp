/*
 * Tells the simulated server's time and converts between seconds since 1970 and China Standard
 * Time texts. The current time is the real time, or the moment frozen by hold(), plus an
 * adjustable offset, both kept in atomics so that threads can read them without a lock.
 * Formatting, parsing and day arithmetic are static and see only their arguments. They apply the
 * fixed eight-hour shift themselves, so the host's time zone has no effect.
 */
#include "tools/simserver/core/Clock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace simserver {

namespace {

std::tm chinaTime(double seconds) {
    // The shift comes first and gmtime_r then reads the result as if it were UTC, which yields
    // Chinese wall time. floor rounds moments before 1970 down as well, where a plain cast would
    // round them up.
    const std::time_t t = static_cast<std::time_t>(std::floor(seconds)) + 8 * 3600;
    std::tm parts{};
    gmtime_r(&t, &parts);
    return parts;
}

double realNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

double Clock::now() const {
    const double held = held_.load();
    // The offset is added in both cases, which is how advance() still moves a held clock.
    return (held >= 0 ? held : realNow()) + offset_.load();
}

void Clock::hold() { held_.store(realNow()); }

std::string Clock::compactTime(double seconds) {
    const std::tm p = chinaTime(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", p.tm_year + 1900, p.tm_mon + 1, p.tm_mday, p.tm_hour,
                  p.tm_min, p.tm_sec);
    return text;
}

std::string Clock::displayTime(double seconds) {
    const std::tm p = chinaTime(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.tm_year + 1900, p.tm_mon + 1, p.tm_mday,
                  p.tm_hour, p.tm_min, p.tm_sec);
    return text;
}

std::optional<double> Clock::parseCompactTime(std::string_view text) {
    if (text.size() != 14) return std::nullopt;
    // Signs and spaces are refused here, so number() below can convert without checks.
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    auto number = [&](std::size_t at, std::size_t length) {
        int n = 0;
        for (std::size_t i = at; i < at + length; ++i) n = n * 10 + (text[i] - '0');
        return n;
    };
    std::tm parts{};
    parts.tm_year = number(0, 4) - 1900;
    parts.tm_mon = number(4, 2) - 1;
    parts.tm_mday = number(6, 2);
    parts.tm_hour = number(8, 2);
    parts.tm_min = number(10, 2);
    parts.tm_sec = number(12, 2);
    // timegm rewrites its argument, so the fields asked for are kept for comparison.
    // "20230231000000" comes back as 3 March and is refused. The year needs no comparison, because
    // a carry into it changes the month too.
    const std::tm asked = parts;
    const std::time_t t = timegm(&parts);
    // timegm moves days past a month's end on; such a text names no real time.
    if (parts.tm_mon != asked.tm_mon || parts.tm_mday != asked.tm_mday || parts.tm_hour != asked.tm_hour ||
        parts.tm_min != asked.tm_min || parts.tm_sec != asked.tm_sec) {
        return std::nullopt;
    }
    // timegm took the Chinese wall time for UTC, eight hours too late: "20240101000000" means
    // 16:00 UTC on 31 December 2023.
    return static_cast<double>(t) - 8 * 3600;
}

std::optional<double> Clock::parseRelativeTime(std::string_view text, double now) {
    if (text.size() < 3 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    double unit = 0;
    switch (text.back()) {
        case 's': unit = 1; break;
        case 'm': unit = 60; break;
        case 'h': unit = 3600; break;
        case 'd': unit = 86400; break;
        default: return std::nullopt;
    }
    long long amount = 0;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        // The limit is tested before the next digit is added, so amount stays at or below
        // 10000000009 and cannot overflow.
        if (text[i] < '0' || text[i] > '9' || amount > 1000000000LL) return std::nullopt;
        amount = amount * 10 + (text[i] - '0');
    }
    return now + (text[0] == '-' ? -1.0 : 1.0) * static_cast<double>(amount) * unit;
}

double Clock::startOfDay(double seconds) {
    // Days are cut in local time and shifted back. For 100000, local is 128800, its day begins at
    // 86400, and the result is 57600, which is 16:00 UTC.
    const double local = std::floor(seconds) + 8 * 3600;
    return local - std::fmod(local, 86400.0) - 8 * 3600;
}

}  // namespace simserver
