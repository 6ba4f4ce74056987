/*
 * Serves one thread's loop from a queue of blocks and a map of sources sorted by deadline and then
 * by scheduling order. The run calls all go through turn, which makes a pass of ready work and, if
 * nothing ran, waits for a deadline or a wake-up and tries again. Other threads feed the loop
 * through enqueue, schedule and stop, which change state under mutex_ and then call wakeUp. The
 * mutex is not recursive, so it is released before a block, a source callback or the wake-up
 * handler runs; these may call back into the loop.
 */
#include "platform/foundation/runloop/NSRunLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/BackgroundExecutor.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSThread.h"

namespace platform {

namespace {
// Orders sources with equal deadlines by when they were scheduled, across all loops.
std::atomic<std::uint64_t> g_scheduleOrder{0};
}  // namespace

void BlockTimerSource::runLoopTimerFired() {
    // The block runs once; release what it holds right after.
    auto block = std::move(block_);
    // A moved-from std::function is left in an unspecified state; clearing it makes a second fire
    // do nothing.
    block_ = nullptr;
    if (block) block();
}

// The interval must be above zero, since it is a divisor. With a last fire at 100, an interval of
// 30 and now at 200, next starts at 130, (200 - 130) / 30 + 1 gives 3 steps, and the result is
// 220. A slot that equals now counts as missed, so the result lies strictly after now.
std::int64_t RunLoopTimerSource::nextFireOnGrid(std::int64_t intervalNanos) const {
    std::int64_t next = fireNanos_ + intervalNanos;
    const std::int64_t now = Clock::monotonicNanos();
    if (next <= now) next += ((now - next) / intervalNanos + 1) * intervalNanos;
    return next;
}

bool isCommonMode(const std::string& mode) {
    return mode == NSDefaultRunLoopMode || mode == UITrackingRunLoopMode;
}

}  // namespace platform

using platform::RunLoopTimerSource;

// The stack starts with one mode and popMode keeps the last one, so modeStack_.back() is valid
// everywhere.
NSRunLoop::NSRunLoop() : modeStack_{NSDefaultRunLoopMode} {}

NSRunLoop::~NSRunLoop() {
    // Every source is detached before the first callback, so a callback finds none of them still
    // scheduled on the dying loop.
    for (auto& [key, source] : timers_) {
        source->scheduled_ = false;
        source->loop_ = nullptr;
    }
    for (auto& [key, source] : timers_) source->runLoopDropped();
}

namespace {

// The main loop stays the same object for the whole process (sources and timers point at it);
// a reset of every singleton empties it instead, as well as the deterministic background work.
void emptyMainLoopAtEverySingletonReset() {
    platform::detail::registerSingletonReset([] {
        platform::resetDispatchForTesting();
        // Registers itself again from inside the callback, so that the next reset empties the loop
        // too.
        emptyMainLoopAtEverySingletonReset();
    });
}

}  // namespace

// The local static is initialized once even when threads race for the first call, so there is one
// loop and one first registration of the reset.
std::shared_ptr<NSRunLoop> NSRunLoop::mainRunLoop() {
    // Never destroyed: blocks and timers may still reach it while the process exits.
    static auto* loop = [] {
        emptyMainLoopAtEverySingletonReset();
        return new std::shared_ptr<NSRunLoop>(std::make_shared<NSRunLoop>());
    }();
    return *loop;
}

std::shared_ptr<NSRunLoop> NSRunLoop::currentRunLoop() {
    if (platform::isMainSystemThread()) return mainRunLoop();
    // The thread holds this reference until it ends; if it is the last one, the destructor then
    // drops the sources still scheduled.
    thread_local std::shared_ptr<NSRunLoop> loop = std::make_shared<NSRunLoop>();
    return loop;
}

// ---- Running --------------------------------------------------------------------------------

void NSRunLoop::run() {
    runUntilDate(NSDate::distantFuture());
}

void NSRunLoop::runUntilDate(NSDate limit) {
    // The mode is read again for each turn, so a mode that a block pushed and left on applies from
    // the next turn.
    while (turn(currentMode(), limit) == TurnResult::Worked) {
    }
}

bool NSRunLoop::runMode(const std::string& mode, NSDate limit) {
    // False covers both a passed limit and a stop request.
    return turn(mode, limit) == TurnResult::Worked;
}

// Returns after the first pass that ran something, so callers that want more must loop. When a
// block calls stop(), the turn it runs in still returns Worked and the next turn returns Stopped.
NSRunLoop::TurnResult NSRunLoop::turn(const std::string& mode, NSDate limit) {
    const bool changeMode = mode != currentMode();
    if (changeMode) pushMode(mode);
    // A destructor does the pop so that the mode is left on each return and also when a block
    // throws.
    struct PopOnExit {
        NSRunLoop* loop;
        bool active;
        ~PopOnExit() {
            if (active) loop->popMode();
        }
    } popOnExit{this, changeMode};

    // The limit is converted from wall time to the monotonic clock once per turn, so a later
    // change of the wall clock does not move it. An unbounded turn keeps the largest value and
    // skips the conversion.
    const bool unbounded = limit >= NSDate::distantFuture();
    std::int64_t limitNanos = std::numeric_limits<std::int64_t>::max();
    if (!unbounded) {
        // Dates carry about a quarter of a microsecond; whole microseconds keep "now + 0.5 s"
        // at exactly half a second.
        const double delta = limit.timeIntervalSince1970() - platform::Clock::wallTime();
        limitNanos = platform::Clock::monotonicNanos() + platform::secondsToNanos(std::round(delta * 1e6) / 1e6);
    }
    // Only the main loop on the main thread may move the virtual clock; another loop waits in real
    // time for it to change.
    const bool movesVirtualClock =
        platform::Clock::isVirtual() && this == mainRunLoop().get() && platform::isMainSystemThread();

    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_) {
                // The request is used up by one turn. Until a turn sees it, it stays set.
                stopRequested_ = false;
                return TurnResult::Stopped;
            }
        }
        // Ready work comes before the limit check, so a turn whose limit has already passed still
        // makes one pass, and a source due exactly at the limit still fires.
        if (runReadyWork()) return TurnResult::Worked;
        const std::int64_t now = platform::Clock::monotonicNanos();
        if (now >= limitNanos) return TurnResult::TimedOut;
        std::optional<std::int64_t> deadline;
        {
            std::lock_guard lock(mutex_);
            deadline = nextTimerNanosLocked(mode);
        }
        // With a timer at 0.7 s and a limit of 0.5 s this waits until 0.5 s; with no timer in the
        // mode, the limit alone ends the wait.
        if (!unbounded) deadline = std::min(deadline.value_or(limitNanos), limitNanos);
        if (movesVirtualClock && deadline) {
            // Waiting on the virtual clock is jumping to the deadline.
            platform::Clock::setVirtualNanos(std::max(now, *deadline));
            continue;
        }
        // Why the wait ended does not matter: the next round checks stop, ready work and the limit
        // afresh.
        waitUntil(deadline);
    }
}

void NSRunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    // The flag is set before the wake-up, so a turn that wakes finds it.
    wakeUp();
}

bool NSRunLoop::runReadyWork() {
    // Marks the newest source this pass may fire. If the counter is at 7, a timer that re-arms
    // during the pass gets 8 or more and fireOneDue skips it. A nested pass takes its own, later
    // mark.
    const std::uint64_t maxOrder = platform::g_scheduleOrder.load();
    const bool isMain = this == mainRunLoop().get() && platform::isMainSystemThread();
    auto drain = [&] {
        bool ran = drainQueue();
        if (isMain && platform::BackgroundExecutor::mode() == platform::BackgroundExecution::Automatic &&
            platform::BackgroundExecutor::currentQueue() == nullptr) {
            // The call stands left of the || so that it is made even when drainQueue already ran
            // something.
            ran = platform::BackgroundExecutor::runWaitingSnapshot() > 0 || ran;
        }
        return ran;
    };
    bool any = drain();
    while (fireOneDue(maxOrder)) {
        any = true;
        drain();
    }
    if (isMain) {
        auto& hooks = endOfPassHooks();
        if (!hooks.empty()) {
            hooks.run(any);
            // Locked only after the hooks returned, because they may queue blocks or schedule
            // sources. Reporting such work as true keeps turn from going into a wait with work at
            // hand.
            std::lock_guard lock(mutex_);
            if (!queue_.empty()) any = true;
            auto next = nextTimerNanosLocked(modeStack_.back());
            if (next && *next <= platform::Clock::monotonicNanos()) any = true;
        }
    }
    return any;
}

platform::HookList<bool>& NSRunLoop::endOfPassHooks() {
    // Never destroyed, like the main loop itself.
    static auto* hooks = new platform::HookList<bool>();
    return *hooks;
}

bool NSRunLoop::drainQueue() {
    // Blocks queued while draining wait for the next pass; a nested pass (a block that runs
    // the loop) takes the next blocks in order.
    std::size_t count;
    {
        std::lock_guard lock(mutex_);
        count = queue_.size();
    }
    bool ran = false;
    for (std::size_t i = 0; i < count; ++i) {
        std::function<void()> block;
        {
            std::lock_guard lock(mutex_);
            // A nested pass may have emptied the queue: of three blocks, the first can run the
            // loop and consume the other two.
            if (queue_.empty()) break;
            block = std::move(queue_.front());
            queue_.pop_front();
        }
        ran = true;
        if (block) block();
    }
    return ran;
}

// Time and mode are read on each call, so a source that comes due while another one runs can still
// fire in this pass, and a mode change by a callback takes effect for the next source.
bool NSRunLoop::fireOneDue(std::uint64_t maxOrder) {
    std::shared_ptr<RunLoopTimerSource> due;
    {
        std::lock_guard lock(mutex_);
        const std::int64_t now = platform::Clock::monotonicNanos();
        const std::string& mode = modeStack_.back();
        // The map is sorted by deadline, so the scan ends at the first source that is not due;
        // newer sources and those of other modes are stepped over and stay scheduled.
        for (auto it = timers_.begin(); it != timers_.end() && it->first.first <= now; ++it) {
            if (it->first.second > maxOrder || !matches(*it->second, mode)) continue;
            due = std::move(it->second);
            timers_.erase(it);
            // Cleared before firing so that the callback can schedule the source again as a new
            // entry; `due` keeps the source alive meanwhile.
            due->scheduled_ = false;
            break;
        }
    }
    if (!due) return false;
    due->runLoopTimerFired();
    return true;
}

void NSRunLoop::waitUntil(std::optional<std::int64_t> deadline) {
    std::unique_lock lock(mutex_);
    // The flag remembers a wake-up that came between the last pass and this wait, which the
    // condition variable alone would lose. Several wake-ups merge into one.
    auto woken = [this] { return wakePending_; };
    if (!deadline) {
        wake_.wait(lock, woken);
    } else if (platform::Clock::isVirtual()) {
        // A virtual deadline is no point in real time: look again soon.
        wake_.wait_for(lock, std::chrono::milliseconds(10), woken);
    } else {
        // Reads the deadline as time since the steady_clock epoch, so the real
        // Clock::monotonicNanos has to count from that same epoch.
        wake_.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(*deadline)), woken);
    }
    wakePending_ = false;
}

// Uses up the pending wake-up. A zero or negative timeout just asks whether one is pending.
bool NSRunLoop::waitForWakeUp(double realTimeoutSeconds) {
    std::unique_lock lock(mutex_);
    const bool woken = wake_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, realTimeoutSeconds)),
                                      [this] { return wakePending_; });
    wakePending_ = false;
    return woken;
}

// ---- Modes ----------------------------------------------------------------------------------

std::string NSRunLoop::currentMode() const {
    std::lock_guard lock(mutex_);
    return modeStack_.back();
}

void NSRunLoop::pushMode(const std::string& mode) {
    {
        std::lock_guard lock(mutex_);
        modeStack_.push_back(mode);
    }
    // Another mode can have another first deadline, so a host that sleeps must ask again.
    wakeUp();
}

void NSRunLoop::popMode() {
    {
        std::lock_guard lock(mutex_);
        if (modeStack_.size() > 1) modeStack_.pop_back();
    }
    wakeUp();
}

// A source without modes matches nothing and stays in the map until it is unscheduled or dropped.
bool NSRunLoop::matches(const RunLoopTimerSource& source, const std::string& mode) {
    for (const auto& m : source.modes_) {
        if (m == mode || (m == NSRunLoopCommonModes && platform::isCommonMode(mode))) return true;
    }
    return false;
}

// ---- Blocks and sources ---------------------------------------------------------------------

void NSRunLoop::enqueue(std::function<void()> block) {
    if (!block) return;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(block));
    }
    wakeUp();
}

std::size_t NSRunLoop::queuedBlockCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void NSRunLoop::schedule(const std::shared_ptr<RunLoopTimerSource>& source, std::int64_t fireNanos,
                         const std::vector<std::string>& modes) {
    if (!source) return;
    NSRunLoop* other = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (source->scheduled_ && source->loop_ != this) other = source->loop_;
    }
    // The two loops' mutexes are taken one after the other, not nested, so two loops that swap
    // sources cannot deadlock.
    if (other) other->unschedule(*source);
    std::shared_ptr<RunLoopTimerSource> replaced;
    {
        std::lock_guard lock(mutex_);
        if (source->scheduled_) {
            // The key is rebuilt from the source's own fields, so fireNanos_ and order_ must not
            // change while it is scheduled, except here after the old entry is gone.
            auto it = timers_.find({source->fireNanos_, source->order_});
            if (it != timers_.end()) {
                replaced = std::move(it->second);
                timers_.erase(it);
            }
        }
        // Modes are only added: a reschedule with an empty list keeps the earlier ones.
        for (const auto& mode : modes) {
            if (std::find(source->modes_.begin(), source->modes_.end(), mode) == source->modes_.end()) {
                source->modes_.push_back(mode);
            }
        }
        source->fireNanos_ = fireNanos;
        // A fresh number keeps keys unique, so the emplace always inserts; it also puts a moved
        // source behind others with the same deadline.
        source->order_ = ++platform::g_scheduleOrder;
        source->scheduled_ = true;
        source->loop_ = this;
        timers_.emplace(Key{fireNanos, source->order_}, source);
    }
    wakeUp();
}

// Does not call runLoopDropped and needs no wake-up: a loop waiting for the old deadline just
// finds nothing due. The loop may hold the last reference, so a caller that uses the source
// afterwards must own one.
void NSRunLoop::unschedule(RunLoopTimerSource& source) {
    std::shared_ptr<RunLoopTimerSource> removed;
    {
        std::lock_guard lock(mutex_);
        if (!source.scheduled_ || source.loop_ != this) return;
        auto it = timers_.find({source.fireNanos_, source.order_});
        if (it != timers_.end()) {
            removed = std::move(it->second);
            timers_.erase(it);
        }
        source.scheduled_ = false;
    }
    // `removed` may be the last owner; it goes after the lock is released.
}

// The copied pointers keep the sources alive and let the predicate run without the lock. Since a
// predicate may itself unschedule sources, each one is checked again before it is asked about.
std::size_t NSRunLoop::unscheduleIf(const std::function<bool(RunLoopTimerSource&)>& pick) {
    std::vector<std::shared_ptr<RunLoopTimerSource>> candidates;
    {
        std::lock_guard lock(mutex_);
        for (auto& [key, source] : timers_) candidates.push_back(source);
    }
    std::size_t count = 0;
    for (auto& source : candidates) {
        if (isScheduled(*source) && pick(*source)) {
            unschedule(*source);
            ++count;
        }
    }
    return count;
}

bool NSRunLoop::isScheduled(const RunLoopTimerSource& source) const {
    std::lock_guard lock(mutex_);
    return source.scheduled_ && source.loop_ == this;
}

// The caller must hold mutex_. The first match in map order is the earliest, and it may already be
// past.
std::optional<std::int64_t> NSRunLoop::nextTimerNanosLocked(const std::string& mode) const {
    for (const auto& [key, source] : timers_) {
        if (matches(*source, mode)) return key.first;
    }
    return std::nullopt;
}

std::optional<std::int64_t> NSRunLoop::nextDeadlineNanos() const {
    const std::int64_t now = platform::Clock::monotonicNanos();
    // Automatic background work is run by the main loop's own passes, so pending jobs count as
    // work due now.
    if (this == mainRunLoop().get() &&
        platform::BackgroundExecutor::mode() == platform::BackgroundExecution::Automatic &&
        platform::BackgroundExecutor::pendingCount() > 0) {
        return now;
    }
    std::lock_guard lock(mutex_);
    if (!queue_.empty()) return now;
    return nextTimerNanosLocked(modeStack_.back());
}

std::optional<double> NSRunLoop::nextDeadline() const {
    auto nanos = nextDeadlineNanos();
    if (!nanos) return std::nullopt;
    return platform::nanosToSeconds(*nanos);
}

// ---- Wake-up --------------------------------------------------------------------------------

void NSRunLoop::wakeUp() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        wakePending_ = true;
        // Copied so that it runs without the lock, on the thread that called wakeUp; a handler
        // replaced at that moment may still be called once.
        handler = wakeUpHandler_;
    }
    wake_.notify_all();
    if (handler) handler();
}

void NSRunLoop::setWakeUpHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    wakeUpHandler_ = std::move(handler);
}

void NSRunLoop::resetForTesting() {
    // The contents are swapped into locals so that callbacks and the destructors of captured
    // objects run after the lock is released.
    std::deque<std::function<void()>> queue;
    std::map<Key, std::shared_ptr<RunLoopTimerSource>> timers;
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        queue.swap(queue_);
        timers.swap(timers_);
        handler.swap(wakeUpHandler_);
        for (auto& [key, source] : timers) source->scheduled_ = false;
        modeStack_.assign(1, NSDefaultRunLoopMode);
        stopRequested_ = false;
        wakePending_ = false;
    }
    for (auto& [key, source] : timers) source->runLoopDropped();
}
