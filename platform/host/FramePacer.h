#pragma once
// When the window draws: only after something changed, or while an animation runs, and never
// more often than 60 times a second. Between frames the window sleeps until the earliest of
// the next frame it owes, the run loop's or the input's next deadline, or an event.
// Times are monotonic seconds.

#include <cmath>
#include <optional>

namespace platform {

class FramePacer {
public:
    static constexpr double kInterval = 1.0 / 60;

    // Something the screen shows changed (the first frame is owed from the start).
    void invalidate() { dirty_ = true; }
    bool isDirty() const { return dirty_; }

    // Seconds to sleep at `now` (0: no sleep; infinity: until an event). `deadline` is the
    // earliest time other work is due.
    double waitAt(double now, bool animating, std::optional<double> deadline) const {
        double wait = INFINITY;
        if (deadline) wait = *deadline - now;
        if (dirty_ || animating) wait = std::fmin(wait, lastFrame_ + kInterval - now);
        return std::isnan(wait) ? 0 : std::fmax(0.0, wait);
    }

    // Whether a frame is due at `now`; when it is, it counts as drawn then.
    bool frameDue(double now, bool animating) {
        if (!(dirty_ || animating) || now < lastFrame_ + kInterval) return false;
        dirty_ = false;
        lastFrame_ = now;
        return true;
    }

private:
    bool dirty_ = true;
    double lastFrame_ = -INFINITY;
};

}  // namespace platform
