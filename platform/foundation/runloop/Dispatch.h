#pragma once
// The part of Grand Central Dispatch the app uses: the main queue, global and named queues,
// async/sync submission, delayed blocks on the one clock, once-flags, groups, semaphores and
// timer sources.
//
// The main queue is served by the main run loop. Background queues run on real threads in
// the app; under the virtual clock they run deterministically on the main thread (see
// BackgroundExecutor.h). Delayed blocks (dispatch_after, timer sources) are kept by the main
// run loop in its common modes and handed to their queue when due.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Singleton.h"

using dispatch_block_t = std::function<void()>;

// ---- Time ----------------------------------------------------------------------------------

// Nanoseconds on the monotonic clock (platform::Clock::monotonicNanos), or one of the two
// markers below.
using dispatch_time_t = std::uint64_t;
inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
inline constexpr dispatch_time_t DISPATCH_TIME_FOREVER = ~0ull;

inline constexpr std::uint64_t NSEC_PER_SEC = 1000000000ull;
inline constexpr std::uint64_t NSEC_PER_MSEC = 1000000ull;
inline constexpr std::uint64_t NSEC_PER_USEC = 1000ull;
inline constexpr std::uint64_t USEC_PER_SEC = 1000000ull;
inline constexpr std::uint64_t MSEC_PER_SEC = 1000ull;

// `when` (DISPATCH_TIME_NOW = the current time) plus a signed offset in nanoseconds.
// FOREVER stays FOREVER.
dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t deltaNanos);

// ---- Queues --------------------------------------------------------------------------------

inline constexpr long DISPATCH_QUEUE_PRIORITY_HIGH = 2;
inline constexpr long DISPATCH_QUEUE_PRIORITY_DEFAULT = 0;
inline constexpr long DISPATCH_QUEUE_PRIORITY_LOW = -2;
inline constexpr long DISPATCH_QUEUE_PRIORITY_BACKGROUND = -32768;

struct dispatch_queue_attr_s {
    bool concurrent;
};
using dispatch_queue_attr_t = const dispatch_queue_attr_s*;
inline constexpr dispatch_queue_attr_s dispatch_queue_attr_concurrent_value{true};
inline constexpr dispatch_queue_attr_t DISPATCH_QUEUE_SERIAL = nullptr;
inline constexpr dispatch_queue_attr_t DISPATCH_QUEUE_CONCURRENT = &dispatch_queue_attr_concurrent_value;

namespace platform {
class BackgroundExecutor;
}

class DispatchQueue : public NSObject {
public:
    enum class Kind { Main, Serial, Concurrent };
    DispatchQueue(std::string label, Kind kind, long priority = DISPATCH_QUEUE_PRIORITY_DEFAULT);

    const std::string& label() const { return label_; }
    Kind kind() const { return kind_; }
    bool isMain() const { return kind_ == Kind::Main; }
    bool isSerial() const { return kind_ != Kind::Concurrent; }
    long priority() const { return priority_; }

    std::string description() const override;

private:
    friend class platform::BackgroundExecutor;
    const std::string label_;
    const Kind kind_;
    const long priority_;
    // Serial queues on real threads: the blocks waiting and whether a worker drains them.
    std::mutex mutex_;
    std::deque<dispatch_block_t> threadPending_;
    bool draining_ = false;
};
using dispatch_queue_t = std::shared_ptr<DispatchQueue>;

dispatch_queue_t dispatch_get_main_queue();
// One concurrent queue per priority; flags are reserved and ignored.
dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long flags);
dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t attr);

// Queues the block; a nil queue or block is ignored.
void dispatch_async(const dispatch_queue_t& queue, dispatch_block_t block);
// Runs the block on the queue and returns when it has run. On the main thread targeting the
// main queue, and on a queue's own thread targeting that queue, the block runs inline (a
// deadlock in the original system).
void dispatch_sync(const dispatch_queue_t& queue, const dispatch_block_t& block);
// Hands the block to the queue once `when` has come (at once when it already has).
// FOREVER never runs it.
void dispatch_after(dispatch_time_t when, const dispatch_queue_t& queue, dispatch_block_t block);

// ---- Once ----------------------------------------------------------------------------------

// A once-flag; platform::resetAllSingletons() rearms every flag (for tests).
using dispatch_once_t = platform::OnceFlag;
// Runs the block the first time the flag is used (other callers wait until it finished).
void dispatch_once(dispatch_once_t* token, const dispatch_block_t& block);

// ---- Groups and semaphores ------------------------------------------------------------------
//
// Waiting: on real threads a wait blocks until the timeout. Under deterministic background
// execution a wait runs the waiting background work instead (nothing else could make progress
// meanwhile) and reports a timeout when that is not enough; no virtual time passes.

class DispatchGroup : public NSObject {
public:
    void enter();
    void leave();
    void notify(const dispatch_queue_t& queue, dispatch_block_t block);
    long wait(dispatch_time_t timeout);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    long count_ = 0;
    std::vector<std::pair<dispatch_queue_t, dispatch_block_t>> notifications_;
};
using dispatch_group_t = std::shared_ptr<DispatchGroup>;

dispatch_group_t dispatch_group_create();
void dispatch_group_enter(const dispatch_group_t& group);
// A leave without an enter is ignored (the original system crashes).
void dispatch_group_leave(const dispatch_group_t& group);
void dispatch_group_async(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block);
// Queues the block once the group is empty (at once when it is now).
void dispatch_group_notify(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block);
// 0 once the group is empty, non-zero on timeout.
long dispatch_group_wait(const dispatch_group_t& group, dispatch_time_t timeout);

class DispatchSemaphore : public NSObject {
public:
    explicit DispatchSemaphore(long value) : value_(value) {}
    long signal();
    long wait(dispatch_time_t timeout);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    long value_;
    long waiters_ = 0;
};
using dispatch_semaphore_t = std::shared_ptr<DispatchSemaphore>;

dispatch_semaphore_t dispatch_semaphore_create(long value);
// Non-zero when it woke a waiter.
long dispatch_semaphore_signal(const dispatch_semaphore_t& semaphore);
// 0 once it took the semaphore, non-zero on timeout.
long dispatch_semaphore_wait(const dispatch_semaphore_t& semaphore, dispatch_time_t timeout);

// ---- Timer sources --------------------------------------------------------------------------

struct dispatch_source_type_s {
    int kind;
};
using dispatch_source_type_t = const dispatch_source_type_s*;
inline constexpr dispatch_source_type_s dispatch_source_type_timer_value{1};
inline constexpr dispatch_source_type_t DISPATCH_SOURCE_TYPE_TIMER = &dispatch_source_type_timer_value;

class DispatchSource;
using dispatch_source_t = std::shared_ptr<DispatchSource>;

// Created suspended: set the timer and the handler, then resume. Leeway is accepted and not
// used: handlers run on time. A repeating interval is at least 1 ms.
dispatch_source_t dispatch_source_create(dispatch_source_type_t type, std::uintptr_t handle, unsigned long mask,
                                         const dispatch_queue_t& queue);
// First event at `start` (DISPATCH_TIME_NOW: at once), then every `interval` nanoseconds
// (DISPATCH_TIME_FOREVER: only once). Missed events are merged into one.
void dispatch_source_set_timer(const dispatch_source_t& source, dispatch_time_t start, std::uint64_t interval,
                               std::uint64_t leeway);
void dispatch_source_set_event_handler(const dispatch_source_t& source, dispatch_block_t handler);
void dispatch_source_set_cancel_handler(const dispatch_source_t& source, dispatch_block_t handler);
void dispatch_resume(const dispatch_source_t& source);
void dispatch_suspend(const dispatch_source_t& source);
// Stops it for good, releases the event handler and queues the cancel handler.
void dispatch_source_cancel(const dispatch_source_t& source);
long dispatch_source_testcancel(const dispatch_source_t& source);

namespace platform {
// Waits (the lock held while checking) until `ready` or the timeout, in the manner described
// above groups and semaphores. Returns whether it became ready.
bool dispatchWait(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                  const std::function<bool()>& ready, dispatch_time_t timeout);
// The deadline a dispatch time stands for, in monotonic nanoseconds (FOREVER: the largest).
std::int64_t dispatchDeadlineNanos(dispatch_time_t when);
// The main run loop (queue, sources, modes), and waiting deterministic background work, back
// to empty. platform::resetAllSingletons() does this too.
void resetDispatchForTesting();
}  // namespace platform
