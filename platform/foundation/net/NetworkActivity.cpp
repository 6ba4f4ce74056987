/*
 * Keeps one shared count of running requests and reports changes to a single observer. Every
 * increment and decrement goes through change(), which updates the count under the mutex. An
 * Activity ties one increment to its construction and one decrement to its destruction.
 */
#include "platform/foundation/net/NetworkActivity.h"

#include <mutex>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSThread.h"

namespace platform {

namespace {

struct ActivityState {
    std::mutex mutex;
    int count = 0;
    NetworkActivity::Observer observer;
};

ActivityState& activityState() {
    return *Singleton<ActivityState>::shared();
}

// The observer is copied under the lock but called after it is released, so it can call count() or
// setObserver() without deadlocking on the non-recursive mutex.
void change(int delta) {
    auto& s = activityState();
    NetworkActivity::Observer observer;
    int count;
    {
        std::lock_guard lock(s.mutex);
        if (s.count + delta < 0) return;  // an unbalanced decrement is ignored
        s.count += delta;
        count = s.count;
        observer = s.observer;
    }
    if (observer) observer(count);
}

}  // namespace

int NetworkActivity::count() {
    auto& s = activityState();
    std::lock_guard lock(s.mutex);
    return s.count;
}

void NetworkActivity::increment() { change(+1); }
void NetworkActivity::decrement() { change(-1); }

NetworkActivity::Activity::Activity() { increment(); }

NetworkActivity::Activity::~Activity() {
    if (NSThread::isMainThread()) {
        decrement();
    } else {
        // Off the main thread the count drops only once the main queue runs this block.
        dispatch_async(dispatch_get_main_queue(), [] { decrement(); });
    }
}

void NetworkActivity::setObserver(Observer observer) {
    auto& s = activityState();
    std::lock_guard lock(s.mutex);
    s.observer = std::move(observer);
}

// The observer is removed without being told of the zero.
void NetworkActivity::reset() {
    auto& s = activityState();
    std::lock_guard lock(s.mutex);
    s.count = 0;
    s.observer = nullptr;
}

}  // namespace platform
