/*
 * Turns dispatch calls into work for one of two executors: blocks for the main queue go to the
 * main run loop, blocks for other queues go to BackgroundExecutor. Queues here are mostly passive
 * labels with a kind, and the submission functions choose the route from isMain(). Delayed blocks
 * first wait as timers on the main run loop whatever their target, and take the same route when
 * due. Times are unsigned nanoseconds with two reserved values, so the arithmetic clamps results
 * away from both ends before a deadline reaches the loop.
 */
#include "platform/foundation/runloop/Dispatch.h"

#include <future>
#include <limits>

#include "platform/foundation/runloop/BackgroundExecutor.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/runloop/NSThread.h"

DispatchQueue::DispatchQueue(std::string label, Kind kind, long priority)
    : label_(std::move(label)), kind_(kind), priority_(priority) {}

std::string DispatchQueue::description() const {
    return "<DispatchQueue: " + label_ + ">";
}

// ---- Time -----------------------------------------------------------------------------------

dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t deltaNanos) {
    // FOREVER has to be caught before the signed cast below, which would turn it into -1 and make
    // it an ordinary time.
    if (when == DISPATCH_TIME_FOREVER) return DISPATCH_TIME_FOREVER;
    const std::int64_t base = when == DISPATCH_TIME_NOW ? platform::Clock::monotonicNanos()
                                                        : static_cast<std::int64_t>(when);
    std::int64_t result;
    // The sum saturates instead of wrapping: too far ahead becomes FOREVER, too far back becomes
    // 1. A time of 5 with an offset of -10 gives -5, which also ends up as 1.
    if (__builtin_add_overflow(base, deltaNanos, &result)) {
        return deltaNanos > 0 ? DISPATCH_TIME_FOREVER : 1;
    }
    // 0 would read as "now"; times before the clock's start are simply due.
    return result <= 0 ? 1 : static_cast<dispatch_time_t>(result);
}

namespace platform {
// The deadline of a dispatch time in monotonic nanoseconds.
std::int64_t dispatchDeadlineNanos(dispatch_time_t when) {
    if (when == DISPATCH_TIME_NOW) return Clock::monotonicNanos();
    // FOREVER and other values beyond the signed range are pinned to the largest deadline; a plain
    // cast would make them negative, that is, long overdue.
    if (when >= static_cast<dispatch_time_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(when);
}
}  // namespace platform

// ---- Queues ---------------------------------------------------------------------------------

dispatch_queue_t dispatch_get_main_queue() {
    // The pointer is never deleted, so the queue stays usable while other statics are destroyed at
    // exit. Callers get the same object on every call.
    static auto* queue = new dispatch_queue_t(
        std::make_shared<DispatchQueue>("com.apple.main-thread", DispatchQueue::Kind::Main));
    return *queue;
}

dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long /*flags*/) {
    struct Globals {
        dispatch_queue_t high = make("com.apple.root.high-priority", DISPATCH_QUEUE_PRIORITY_HIGH);
        dispatch_queue_t normal = make("com.apple.root.default-priority", DISPATCH_QUEUE_PRIORITY_DEFAULT);
        dispatch_queue_t low = make("com.apple.root.low-priority", DISPATCH_QUEUE_PRIORITY_LOW);
        dispatch_queue_t background = make("com.apple.root.background-priority", DISPATCH_QUEUE_PRIORITY_BACKGROUND);
        static dispatch_queue_t make(const char* label, long priority) {
            return std::make_shared<DispatchQueue>(label, DispatchQueue::Kind::Concurrent, priority);
        }
    };
    static auto* globals = new Globals();
    // Values between the named priorities are sorted into bands: 5 gives high, 1 and -1 give
    // normal, -100 gives low. The background test must precede the low one, because -32768 is also
    // <= -2.
    if (priority >= DISPATCH_QUEUE_PRIORITY_HIGH) return globals->high;
    if (priority == DISPATCH_QUEUE_PRIORITY_BACKGROUND) return globals->background;
    if (priority <= DISPATCH_QUEUE_PRIORITY_LOW) return globals->low;
    return globals->normal;
}

dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t attr) {
    // DISPATCH_QUEUE_SERIAL is itself nullptr, so a missing attribute means a serial queue.
    const bool concurrent = attr != nullptr && attr->concurrent;
    return std::make_shared<DispatchQueue>(label ? label : "",
                                           concurrent ? DispatchQueue::Kind::Concurrent : DispatchQueue::Kind::Serial);
}

void dispatch_async(const dispatch_queue_t& queue, dispatch_block_t block) {
    if (!queue || !block) return;
    if (queue->isMain()) {
        NSRunLoop::mainRunLoop()->enqueue(std::move(block));
    } else {
        platform::BackgroundExecutor::submit(queue, std::move(block));
    }
}

void dispatch_sync(const dispatch_queue_t& queue, const dispatch_block_t& block) {
    if (!queue || !block) return;
    if (!queue->isMain()) {
        platform::BackgroundExecutor::runSync(queue, block);
        return;
    }
    // Queueing and then waiting here would block the very thread that has to serve the main loop,
    // so the block runs inline.
    if (platform::isMainSystemThread()) {
        // Already on the main thread (possibly inside a deterministic background block).
        block();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    // Capturing by reference works because the caller stays in wait() below, keeping both objects
    // alive until the main loop has run the block. The call therefore lasts until that loop gets
    // to it.
    NSRunLoop::mainRunLoop()->enqueue([&block, &done] {
        block();
        done.set_value();
    });
    finished.wait();
}

void dispatch_after(dispatch_time_t when, const dispatch_queue_t& queue, dispatch_block_t block) {
    if (!queue || !block || when == DISPATCH_TIME_FOREVER) return;
    // The lambda is mutable so that the block can be moved out to a background queue. The timer
    // fires on the main loop, so a main-queue block can run right there without another trip
    // through the queue.
    auto source = std::make_shared<platform::BlockTimerSource>([queue, block = std::move(block)]() mutable {
        if (queue->isMain()) {
            block();
        } else {
            dispatch_async(queue, std::move(block));
        }
    });
    NSRunLoop::mainRunLoop()->schedule(source, platform::dispatchDeadlineNanos(when), {NSRunLoopCommonModes});
}

// ---- Once -----------------------------------------------------------------------------------

void dispatch_once(dispatch_once_t* token, const dispatch_block_t& block) {
    // A nil block still goes through the flag, so it uses up the token.
    if (token) token->call([&] {
        if (block) block();
    });
}

namespace platform {

void resetDispatchForTesting() {
    NSRunLoop::mainRunLoop()->resetForTesting();
    BackgroundExecutor::resetForTesting();
}

}  // namespace platform
