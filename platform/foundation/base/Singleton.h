#pragma once
// Shared instances and once-only work that tests can undo.
//
//     std::shared_ptr<KLAlertManager> KLAlertManager::sharedManager() {
//         return platform::Singleton<KLAlertManager>::shared();
//     }
//
// Every singleton made is registered, so resetAllSingletons() gives the next test fresh ones;
// objects that someone still holds live on, they are only no longer the shared instance.
// A class whose construction is private, or that needs its init, passes a factory.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/foundation/base/NSObject.h"

namespace platform {

// Forgets every singleton (newest first) and rearms every once-flag. For tests.
void resetAllSingletons();

namespace detail {
// Calls reset at the next resetAllSingletons (once; a singleton made again registers again).
void registerSingletonReset(std::function<void()> reset);
// Moves on at every resetAllSingletons; a once-flag that ran in an earlier one runs again.
std::uint64_t onceGeneration();
}  // namespace detail

template <class T>
class Singleton {
public:
    // The shared instance, made with alloc<T>() on first use.
    static std::shared_ptr<T> shared() {
        return shared([] { return alloc<T>(); });
    }
    // The shared instance, made by make on first use. make may use other singletons but not
    // this one.
    template <class Make>
    static std::shared_ptr<T> shared(Make&& make) {
        std::lock_guard lock(mutex());
        if (!instance()) {
            instance() = std::forward<Make>(make)();
            detail::registerSingletonReset([] { reset(); });
        }
        return instance();
    }
    // Installs an instance (a test's stand-in); nullptr forgets the current one.
    static void set(std::shared_ptr<T> object) {
        std::shared_ptr<T> old;
        {
            std::lock_guard lock(mutex());
            old = std::exchange(instance(), std::move(object));
            if (instance() && !old) detail::registerSingletonReset([] { reset(); });
        }
    }
    // Whether the shared instance exists (without making it).
    static bool exists() {
        std::lock_guard lock(mutex());
        return static_cast<bool>(instance());
    }
    static void reset() { set(nullptr); }

private:
    // Never destroyed: a shared instance outlives the statics its users may still be
    // running in at exit.
    static std::mutex& mutex() {
        static auto* m = new std::mutex();
        return *m;
    }
    static std::shared_ptr<T>& instance() {
        static auto* i = new std::shared_ptr<T>();
        return *i;
    }
};

// dispatch_once that tests can rearm: a static OnceFlag runs its work once until
// resetAllSingletons() (or its own reset()).
class OnceFlag {
public:
    // Runs fn unless it already ran since the last reset; other threads calling meanwhile
    // wait for it to finish. fn must not call its own flag again.
    template <class F>
    void call(F&& fn) {
        const std::uint64_t generation = detail::onceGeneration();
        if (done_.load(std::memory_order_acquire) == generation) return;
        std::lock_guard lock(mutex_);
        if (done_.load(std::memory_order_relaxed) == generation) return;
        std::forward<F>(fn)();
        done_.store(generation, std::memory_order_release);
    }
    void reset() { done_.store(0, std::memory_order_release); }

private:
    // The reset generation in which fn last ran (generations start at 1).
    std::atomic<std::uint64_t> done_{0};
    std::mutex mutex_;
};

}  // namespace platform
