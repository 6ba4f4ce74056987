#pragma once
// The one clock of the process. NSDate reads wall time; timers, delayed work and animations
// read monotonic time. The app runs on the real clock; tests switch to a virtual one and
// advance it (see VirtualClock in this folder).

namespace platform {

class Clock {
public:
    // Seconds since 1970 (UTC).
    static double wallTime();
    // Seconds on a clock that never jumps; only differences mean anything.
    static double monotonicTime();
    // True while the virtual clock is in force.
    static bool isVirtual();
};

}  // namespace platform
