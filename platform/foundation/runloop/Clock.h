#pragma once
// The one clock of the process. NSDate reads wall time; timers, delayed work and animations
// read monotonic time. The app runs on the real clock; tests switch to a virtual one and
// advance it (see VirtualClock.h).
//
// Scheduling works in whole nanoseconds so that repeated intervals add up exactly
// (ten 0.1 s steps land on 1 s, not next to it).

#include <cstdint>

namespace platform {

class Clock {
public:
    // Seconds since 1970 (UTC).
    static double wallTime();
    // Seconds on a clock that never jumps; only differences mean anything.
    static double monotonicTime();
    // The monotonic clock in nanoseconds (the unit of dispatch_time_t and run-loop deadlines).
    static std::int64_t monotonicNanos();
    // True while the virtual clock is in force.
    static bool isVirtual();
    // Counts switches between the real and a virtual clock. Monotonic readings of different
    // eras cannot be compared: the difference can be negative or days long.
    static std::uint64_t era();
    // Nanoseconds since `startNanos`, read in era `startEra`, never negative. Time stops at a
    // switch: a reading of the era just ended counts up to the switch, an older one gives 0.
    static std::int64_t nanosSince(std::int64_t startNanos, std::uint64_t startEra);

    // Switching, for VirtualClock. Under the virtual clock monotonic time only moves through
    // setVirtualNanos; wall time is monotonic time plus an offset that setVirtualWallTime moves.
    static void useVirtual(double wallStart, std::int64_t monotonicStartNanos);
    static void useReal();
    static void setVirtualNanos(std::int64_t monotonicNanos);
    static void setVirtualWallTime(double wallSeconds);
};

// Seconds <-> nanoseconds, rounded to the nearest nanosecond.
std::int64_t secondsToNanos(double seconds);
inline double nanosToSeconds(std::int64_t nanos) { return static_cast<double>(nanos) / 1e9; }

}  // namespace platform
