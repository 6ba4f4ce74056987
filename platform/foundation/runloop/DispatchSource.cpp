// Timer sources: deadlines on the main run loop (common modes) whose handler goes to a queue.
#include <algorithm>
#include <mutex>

#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSRunLoop.h"

namespace {
constexpr std::int64_t kMinimumIntervalNanos = 1000000;  // 1 ms
// Doubles as the "no repeat" mark in intervalNanos_. It cannot clash with a real interval, since
// those are raised to at least 1 ms.
constexpr std::int64_t kOnce = 0;
}  // namespace

// A timer that belongs on the main loop only while it is armed, not suspended and not cancelled.
// Each change updates the state under mutex_, then releases it before calling the run loop or a
// handler, because rearm(), takeOffLoop() and handlers that call back into the source lock the
// same non-recursive mutex.
class DispatchSource : public NSObject, public platform::RunLoopTimerSource {
public:
    explicit DispatchSource(dispatch_queue_t queue) : queue_(std::move(queue)) {}

    void setTimer(dispatch_time_t start, std::uint64_t interval) {
        {
            std::lock_guard lock(mutex_);
            if (cancelled_) return;
            nextFireNanos_ = platform::dispatchDeadlineNanos(start);
            // The interval is capped before the signed cast, so a huge unsigned value cannot turn
            // negative, and then raised to the minimum: 0 or 500 ns becomes 1,000,000 ns.
            intervalNanos_ = interval == DISPATCH_TIME_FOREVER
                                 ? kOnce
                                 : std::max<std::int64_t>(kMinimumIntervalNanos, static_cast<std::int64_t>(
                                                                                     std::min<std::uint64_t>(interval, INT64_MAX / 2)));
            armed_ = true;
        }
        // Does nothing while suspended; the stored deadline then waits for resume().
        rearm();
    }

    void setEventHandler(dispatch_block_t handler) {
        std::lock_guard lock(mutex_);
        if (!cancelled_) handler_ = std::move(handler);
    }

    void setCancelHandler(dispatch_block_t handler) {
        std::lock_guard lock(mutex_);
        if (!cancelled_) cancelHandler_ = std::move(handler);
    }

    void resume() {
        {
            std::lock_guard lock(mutex_);
            // Suspensions nest: after two suspends on a running source, only the second resume
            // gets it going. A surplus resume is ignored, so the count does not drop below 0.
            if (cancelled_ || suspendCount_ == 0) return;
            --suspendCount_;
        }
        rearm();
    }

    void suspend() {
        {
            std::lock_guard lock(mutex_);
            // Only the step from 0 to 1 takes the timer off the loop; deeper suspends just raise
            // the count.
            if (cancelled_ || suspendCount_++ > 0) return;
        }
        takeOffLoop();
    }

    void cancel() {
        // Both handlers are moved into locals declared outside the lock's scope, so whatever they
        // capture is destroyed after the mutex is released.
        dispatch_block_t cancelHandler;
        dispatch_block_t handler;
        {
            std::lock_guard lock(mutex_);
            if (cancelled_) return;
            cancelled_ = true;
            cancelHandler = std::move(cancelHandler_);
            handler = std::move(handler_);  // let go of what the handler holds
        }
        takeOffLoop();
        if (cancelHandler) dispatch_async(queue_, std::move(cancelHandler));
    }

    bool isCancelled() {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }

protected:
    void runLoopTimerFired() override {
        dispatch_block_t handler;
        {
            std::lock_guard lock(mutex_);
            // Checked again because another thread may have suspended or cancelled the source
            // after the loop picked it to fire.
            if (cancelled_ || suspendCount_ > 0 || !armed_) return;
            if (intervalNanos_ == kOnce) {
                armed_ = false;
            } else {
                nextFireNanos_ = nextFireOnGrid(intervalNanos_);
            }
            // Copied rather than moved, since a repeating timer needs the handler again.
            handler = handler_;
        }
        // The next fire is scheduled before the handler runs, so a suspend or cancel from inside
        // the handler can take it off the loop again.
        rearm();
        if (!handler) return;
        if (queue_->isMain()) {
            handler();
        } else {
            dispatch_async(queue_, std::move(handler));
        }
    }

private:
    // Puts the source on the main loop at its next fire when it is armed and running.
    void rearm() {
        std::int64_t fire;
        {
            std::lock_guard lock(mutex_);
            if (cancelled_ || suspendCount_ > 0 || !armed_) return;
            fire = nextFireNanos_;
        }
        NSRunLoop::mainRunLoop()->schedule(self<DispatchSource>(), fire, {NSRunLoopCommonModes});
    }

    void takeOffLoop() {
        auto loop = NSRunLoop::mainRunLoop();
        // The deadline is read back before unscheduling so that resume() continues from it. With
        // ticks each second and a suspend at 2.5 s, 3.0 s is kept; a resume at 5.5 s finds it
        // overdue and fires once at once, and the next tick is at 6.0 s.
        if (loop->isScheduled(*this)) {
            std::lock_guard lock(mutex_);
            nextFireNanos_ = scheduledFireNanos();
        }
        loop->unschedule(*this);
    }

    // Const, so it is read without the lock.
    const dispatch_queue_t queue_;
    std::mutex mutex_;
    dispatch_block_t handler_;
    dispatch_block_t cancelHandler_;
    std::int64_t nextFireNanos_ = 0;
    std::int64_t intervalNanos_ = kOnce;
    // True from setTimer() until a one-shot has fired; a repeating timer stays armed.
    bool armed_ = false;
    long suspendCount_ = 1;  // created suspended
    bool cancelled_ = false;
};

dispatch_source_t dispatch_source_create(dispatch_source_type_t type, std::uintptr_t /*handle*/,
                                         unsigned long /*mask*/, const dispatch_queue_t& queue) {
    // Timers are the one supported type; others give nil, which the functions below accept and
    // ignore. A nil queue falls back to the default global queue.
    if (type != DISPATCH_SOURCE_TYPE_TIMER) return nullptr;
    return std::make_shared<DispatchSource>(queue ? queue : dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0));
}

void dispatch_source_set_timer(const dispatch_source_t& source, dispatch_time_t start, std::uint64_t interval,
                               std::uint64_t /*leeway*/) {
    if (source) source->setTimer(start, interval);
}

void dispatch_source_set_event_handler(const dispatch_source_t& source, dispatch_block_t handler) {
    if (source) source->setEventHandler(std::move(handler));
}

void dispatch_source_set_cancel_handler(const dispatch_source_t& source, dispatch_block_t handler) {
    if (source) source->setCancelHandler(std::move(handler));
}

void dispatch_resume(const dispatch_source_t& source) {
    if (source) source->resume();
}

void dispatch_suspend(const dispatch_source_t& source) {
    if (source) source->suspend();
}

void dispatch_source_cancel(const dispatch_source_t& source) {
    if (source) source->cancel();
}

long dispatch_source_testcancel(const dispatch_source_t& source) {
    // A nil source reports 0, the same as one that is not cancelled.
    return source && source->isCancelled() ? 1 : 0;
}
