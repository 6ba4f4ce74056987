#pragma once
// The run loop: a queue of blocks (the main queue, for the main loop) and the sources with a
// deadline (timers, delayed performs, dispatch_after, timer sources), served in the loop's
// current mode.
//
// One pass of ready work runs the blocks that are queued, then every source already due in
// the current mode in deadline order, running the queued blocks again after each one. Sources
// scheduled during a pass wait for the next pass, so a timer that re-arms at once cannot
// starve the loop.
//
// Hosts: a window asks nextDeadline(), sleeps until then or until the wake-up handler is
// called (from any thread), then calls runMode(currentMode(), NSDate::distantPast()).
//
// Under the virtual clock the main loop moves the clock itself while it waits inside run,
// runUntilDate and runMode: waiting for a deadline is jumping to it. With nothing scheduled and
// no limit it waits for real wake-ups (work from real threads) without moving the clock.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSDate.h"

class NSRunLoop;
class NSTimer;

inline constexpr const char NSDefaultRunLoopMode[] = "kCFRunLoopDefaultMode";
inline constexpr const char UITrackingRunLoopMode[] = "UITrackingRunLoopMode";
// Registering a source for the common modes makes it run in every mode marked common:
// the default mode and the tracking mode.
inline constexpr const char NSRunLoopCommonModes[] = "kCFRunLoopCommonModes";

namespace platform {

// Something a run loop fires at a deadline. The run loop keeps a scheduled source alive.
class RunLoopTimerSource {
public:
    virtual ~RunLoopTimerSource() = default;

    // The deadline it was last scheduled for (monotonic nanoseconds); kept after it fired.
    std::int64_t scheduledFireNanos() const { return fireNanos_; }
    const std::vector<std::string>& modes() const { return modes_; }
    // For repeating sources: the last scheduled fire plus the interval, moved on by whole
    // intervals until it is after now (missed fires merge into one; the grid never drifts).
    std::int64_t nextFireOnGrid(std::int64_t intervalNanos) const;

protected:
    // Called on the loop's thread once the deadline passed in one of its modes. The source is
    // no longer scheduled when this runs; it may schedule itself again.
    virtual void runLoopTimerFired() = 0;
    // Called when the loop lets go of it unfired because the loop ends or is reset: it can
    // never fire again, so a source that holds a target lets it go (no cycle outlives it).
    virtual void runLoopDropped() {}

private:
    friend class ::NSRunLoop;
    std::int64_t fireNanos_ = 0;
    std::uint64_t order_ = 0;
    bool scheduled_ = false;
    NSRunLoop* loop_ = nullptr;
    std::vector<std::string> modes_;
};

// A source that runs a block.
class BlockTimerSource : public RunLoopTimerSource {
public:
    explicit BlockTimerSource(std::function<void()> block) : block_(std::move(block)) {}

protected:
    void runLoopTimerFired() override;

private:
    std::function<void()> block_;
};

bool isCommonMode(const std::string& mode);

}  // namespace platform

class NSRunLoop : public NSObject {
public:
    NSRunLoop();
    ~NSRunLoop() override;

    static std::shared_ptr<NSRunLoop> mainRunLoop();
    // The main loop on the main thread; a loop of its own for any other thread (which only
    // serves its sources while that thread runs it).
    static std::shared_ptr<NSRunLoop> currentRunLoop();

    // Runs until stop() is called.
    void run();
    // Runs until the date has come (or stop()).
    void runUntilDate(NSDate limit);
    // One turn in the given mode: does the ready work, else waits for the first deadline of
    // the mode or a wake-up, up to the limit. Returns whether any work was done.
    bool runMode(const std::string& mode, NSDate limit);
    // Makes run / runUntilDate / a waiting runMode return.
    void stop();

    void addTimerForMode(const std::shared_ptr<NSTimer>& timer, const std::string& mode);

    // The mode the loop serves now (the default mode unless a tracking phase is on).
    std::string currentMode() const;
    // Enter and leave a mode for a phase such as a drag (the scroll views do this). Sources of
    // the previous mode that came due meanwhile run once on leaving.
    void pushMode(const std::string& mode);
    void popMode();

    // ---- For the platform layer and hosts ----

    // Queues a block (any thread); the loop runs it on its next pass, in order.
    void enqueue(std::function<void()> block);
    // The blocks queued and not yet run (what a flood of work leaves behind).
    std::size_t queuedBlockCount() const;
    // Schedules (or moves) a source to a deadline in monotonic nanoseconds. With modes given,
    // they are added to the source's modes.
    void schedule(const std::shared_ptr<platform::RunLoopTimerSource>& source, std::int64_t fireNanos,
                  const std::vector<std::string>& modes = {});
    void unschedule(platform::RunLoopTimerSource& source);
    // Unschedules every source the predicate picks; returns how many.
    std::size_t unscheduleIf(const std::function<bool(platform::RunLoopTimerSource&)>& pick);
    bool isScheduled(const platform::RunLoopTimerSource& source) const;

    // When the loop next has work in its current mode, on the monotonic clock in seconds:
    // now when blocks are queued, the earliest matching deadline otherwise, nullopt when idle.
    std::optional<double> nextDeadline() const;
    std::optional<std::int64_t> nextDeadlineNanos() const;

    // Any thread: ends a wait of the loop and calls the host's handler.
    void wakeUp();
    void setWakeUpHandler(std::function<void()> handler);
    // Waits (real time) until a wake-up or until the real timeout; false on timeout.
    bool waitForWakeUp(double realTimeoutSeconds);

    // One pass of ready work without waiting; whether anything ran.
    bool runReadyWork();

    // Work the main loop does at the end of every pass of ready work, as an observer before
    // waiting would (the view layer commits its layout and drawing there); the argument says
    // whether the pass ran anything. It does not count as work done itself; blocks or due
    // sources it adds do. Hooks survive resets.
    static platform::HookList<bool>& endOfPassHooks();

    // Drops queued blocks and scheduled sources, modes back to default, no handler.
    void resetForTesting();

private:
    using Key = std::pair<std::int64_t, std::uint64_t>;

    enum class TurnResult { Worked, TimedOut, Stopped };
    TurnResult turn(const std::string& mode, NSDate limit);
    bool drainQueue();
    bool fireOneDue(std::uint64_t maxOrder);
    std::optional<std::int64_t> nextTimerNanosLocked(const std::string& mode) const;
    void unscheduleLocked(platform::RunLoopTimerSource& source);
    static bool matches(const platform::RunLoopTimerSource& source, const std::string& mode);
    // Waits until the deadline (monotonic nanoseconds; nullopt = no deadline) or a wake-up.
    void waitUntil(std::optional<std::int64_t> deadline);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool wakePending_ = false;
    bool stopRequested_ = false;
    std::function<void()> wakeUpHandler_;
    std::deque<std::function<void()>> queue_;
    std::map<Key, std::shared_ptr<platform::RunLoopTimerSource>> timers_;
    std::vector<std::string> modeStack_;
};
