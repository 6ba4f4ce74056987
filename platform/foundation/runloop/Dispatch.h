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
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/base/NSObject.h"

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

// A once-flag. Tests may forget every flag at once with platform::resetDispatchOnceForTesting.
struct dispatch_once_t {
    std::atomic<std::uint64_t> doneGeneration{0};
    std::mutex mutex;
};
// Runs the block the first time the flag is used (other callers wait until it finished).
void dispatch_once(dispatch_once_t* token, const dispatch_block_t& block);

namespace platform {
// The deadline a dispatch time stands for, in monotonic nanoseconds (FOREVER: the largest).
std::int64_t dispatchDeadlineNanos(dispatch_time_t when);
// Every dispatch_once flag runs its block again on next use.
void resetDispatchOnceForTesting();
// The main queue, the background executor and delayed blocks back to empty.
void resetDispatchForTesting();
}  // namespace platform
