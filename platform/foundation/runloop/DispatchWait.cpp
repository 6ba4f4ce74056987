// Groups and semaphores.
#include <algorithm>
#include <chrono>


#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/runloop/BackgroundExecutor.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"

namespace platform {

namespace {
// Under deterministic execution a wait "forever" that nothing can end would hang the test run.
constexpr std::chrono::seconds kDeterministicForeverBound{30};
// Waits are cut into short slices so that the loop comes back to look for background work queued
// in the meantime; a notification ends a slice early.
constexpr std::chrono::milliseconds kDeterministicPoll{10};
}  // namespace

// Each round checks the condition, then runs one background block if execution is deterministic,
// and only when none was left looks at the deadline. A wait with DISPATCH_TIME_NOW can therefore
// still succeed by working through the queued blocks first.
bool dispatchWait(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                  const std::function<bool()>& ready, dispatch_time_t timeout) {
    using namespace std::chrono;
    const bool forever = timeout == DISPATCH_TIME_FOREVER;
    const auto start = steady_clock::now();
    // The remaining time is converted to the steady clock, because a virtual clock stands still
    // during the wait and its deadline would never arrive. A timeout already past gives a
    // remainder of 0, so the deadline equals the start.
    const auto deadline =
        forever ? start + kDeterministicForeverBound
                : start + nanoseconds(std::max<std::int64_t>(0, dispatchDeadlineNanos(timeout) - Clock::monotonicNanos()));
    for (;;) {
        if (ready()) return true;
        const bool deterministic = BackgroundExecutor::isDeterministic();
        if (deterministic) {
            // Nothing else runs the background work while this thread waits.
            lock.unlock();
            // The lock must be released here: the block may call leave() or signal() on the object
            // being waited for, which takes the same mutex.
            const bool ran = BackgroundExecutor::runNext();
            lock.lock();
            if (ran) continue;
        }
        const auto now = steady_clock::now();
        // With real threads a wait without timeout has no limit; the 30 s bound applies to
        // deterministic execution alone. After any wakeup, even a spurious one, the loop tests the
        // condition again.
        if (!deterministic && forever) {
            changed.wait(lock);
            continue;
        }
        if (now >= deadline) {
            if (forever) logProblem("a wait without timeout cannot end: nothing is left to run");
            return ready();
        }
        if (deterministic) {
            // Real threads (the URL loader) may still end it.
            changed.wait_for(lock, std::min<steady_clock::duration>(kDeterministicPoll, deadline - now));
        } else {
            changed.wait_until(lock, deadline);
        }
    }
}

}  // namespace platform

// ---- Groups ---------------------------------------------------------------------------------

void DispatchGroup::enter() {
    std::lock_guard lock(mutex_);
    ++count_;
}

void DispatchGroup::leave() {
    std::vector<std::pair<dispatch_queue_t, dispatch_block_t>> due;
    {
        std::lock_guard lock(mutex_);
        if (count_ == 0) {
            platform::logProblem("dispatch_group_leave without a matching enter");
            return;
        }
        if (--count_ > 0) return;
        // Swapping the list out under the lock means each notification is queued once, even if the
        // group is entered and emptied again. Queueing happens after the lock is released.
        due.swap(notifications_);
    }
    changed_.notify_all();
    for (auto& [queue, block] : due) dispatch_async(queue, std::move(block));
}

void DispatchGroup::notify(const dispatch_queue_t& queue, dispatch_block_t block) {
    if (!queue || !block) return;
    {
        std::lock_guard lock(mutex_);
        // The check and the append share one lock with leave(), so a block cannot be added just
        // after the last leave has collected the list and then be left behind.
        if (count_ > 0) {
            notifications_.emplace_back(queue, std::move(block));
            return;
        }
    }
    dispatch_async(queue, std::move(block));
}

long DispatchGroup::wait(dispatch_time_t timeout) {
    std::unique_lock lock(mutex_);
    // The condition reads count_ without locking, since dispatchWait() calls it with mutex_ held.
    return platform::dispatchWait(lock, changed_, [this] { return count_ == 0; }, timeout) ? 0 : 1;
}

dispatch_group_t dispatch_group_create() {
    return std::make_shared<DispatchGroup>();
}

void dispatch_group_enter(const dispatch_group_t& group) {
    if (group) group->enter();
}

void dispatch_group_leave(const dispatch_group_t& group) {
    if (group) group->leave();
}

void dispatch_group_async(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block) {
    if (!group) {
        dispatch_async(queue, std::move(block));
        return;
    }
    if (!queue || !block) return;
    // Entering before the block is queued matters: if the block entered on its own when it ran, a
    // wait or notify right after this call could find the group still empty.
    group->enter();
    // The captured pointer keeps the group alive until the block has left it, even if the caller
    // drops its own.
    dispatch_async(queue, [group, block = std::move(block)] {
        block();
        group->leave();
    });
}

void dispatch_group_notify(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block) {
    if (group) group->notify(queue, std::move(block));
}

long dispatch_group_wait(const dispatch_group_t& group, dispatch_time_t timeout) {
    return group ? group->wait(timeout) : 0;
}

// ---- Semaphores -----------------------------------------------------------------------------

long DispatchSemaphore::signal() {
    bool wakes;
    {
        std::lock_guard lock(mutex_);
        ++value_;
        // Read in the same locked step as the increment. With one waiter on a value of 0, the
        // value becomes 1 and the result is 1; with no waiter the value is kept for a later wait
        // and the result is 0.
        wakes = waiters_ > 0;
    }
    changed_.notify_one();
    return wakes ? 1 : 0;
}

long DispatchSemaphore::wait(dispatch_time_t timeout) {
    std::unique_lock lock(mutex_);
    // Registered before waiting, so that a signal sent by a block which dispatchWait() runs on
    // this very thread also counts as waking a waiter.
    ++waiters_;
    const bool taken = platform::dispatchWait(lock, changed_, [this] { return value_ > 0; }, timeout);
    --waiters_;
    if (!taken) return 1;
    // The lock is still held from the successful check, so no other waiter can take the same unit
    // and the value does not fall below 0.
    --value_;
    return 0;
}

dispatch_semaphore_t dispatch_semaphore_create(long value) {
    // A negative start value gives nil; waiting on nil returns 0 at once, and signalling it does
    // nothing.
    if (value < 0) return nullptr;
    return std::make_shared<DispatchSemaphore>(value);
}

long dispatch_semaphore_signal(const dispatch_semaphore_t& semaphore) {
    return semaphore ? semaphore->signal() : 0;
}

long dispatch_semaphore_wait(const dispatch_semaphore_t& semaphore, dispatch_time_t timeout) {
    return semaphore ? semaphore->wait(timeout) : 0;
}
