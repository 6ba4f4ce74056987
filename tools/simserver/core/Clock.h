#pragma once
// The server's clock: the real time plus an offset the control interface sets, so tests can
// let a check code expire or a resend wait pass without waiting.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace simserver {

class Clock {
public:
    // Seconds since 1970.
    double now() const;
    double offset() const { return offset_.load(); }
    void setOffset(double seconds) { offset_.store(seconds); }
    void advance(double seconds) { offset_.store(offset_.load() + seconds); }
    // Holds the real part still, so that a test reads a boundary to the second; only
    // advance() moves a held clock. A running server's clock is held only when asked
    // (--clock-held).
    void hold();

    // "yyyyMMddHHmmss" and "yyyy-MM-dd HH:mm:ss" in China Standard Time (UTC+8, no DST), the
    // forms the client reads.
    static std::string compactTime(double seconds);
    static std::string displayTime(double seconds);
    // The moment of a "yyyyMMddHHmmss" text in China Standard Time; nullopt when it is not
    // fourteen digits of a real date and time.
    static std::optional<double> parseCompactTime(std::string_view text);
    // A time relative to `now`: "+30m", "-2h", "+1d", "+45s" (a sign, a whole number, a unit).
    static std::optional<double> parseRelativeTime(std::string_view text, double now);
    // Midnight (China Standard Time) of the day of `seconds`.
    static double startOfDay(double seconds);

private:
    std::atomic<double> offset_{0};
    std::atomic<double> held_{-1};  // the real time held, or negative while running
};

}  // namespace simserver
