#pragma once
// @synchronized: runs fn holding a recursive lock that belongs to the object (kept in its side
// table, so any object can be locked on without preparing it). The same thread may enter
// again. A null object locks nothing, as @synchronized(nil) does.

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "platform/foundation/base/NSObject.h"

namespace platform {

// The recursive lock of an object (made on first use, freed with the object).
std::recursive_mutex& objectLock(const NSObject& obj);
std::recursive_mutex& classLockOf(Class cls);

template <class F>
decltype(auto) synchronized(const NSObject& obj, F&& fn) {
    std::lock_guard lock(objectLock(obj));
    return std::forward<F>(fn)();
}

template <class T, class F>
    requires std::is_base_of_v<NSObject, T>
decltype(auto) synchronized(const std::shared_ptr<T>& obj, F&& fn) {
    if (!obj) return std::forward<F>(fn)();
    return synchronized(static_cast<const NSObject&>(*obj), std::forward<F>(fn));
}

// A lock on a class object: the registered class's own lock.
template <class F>
decltype(auto) synchronized(Class cls, F&& fn) {
    if (!cls) return std::forward<F>(fn)();
    std::lock_guard lock(classLockOf(cls));
    return std::forward<F>(fn)();
}

}  // namespace platform
