/*
 * Checks that synchronized holds the right lock for objects and classes, and that NSLock's tryLock
 * fails while the lock is held. The tests probe a lock through freeForOtherThreads, inside and
 * after the guarded call.
 */
#include "platform/foundation/base/Synchronized.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/NSLock.h"

namespace {

// Whether another thread could take the lock right now.
template <class Lockable>
bool freeForOtherThreads(Lockable& lock) {
    bool taken = false;
    // The probe needs a thread of its own, because a recursive mutex would let the holding thread
    // in again. The join makes it correct to read taken afterwards.
    std::thread([&] {
        taken = lock.try_lock();
        if (taken) lock.unlock();
    }).join();
    return taken;
}

class SyncService : public NSObject {};
KELO_CLASS(SyncService) {}

// Gives NSLock the try_lock and unlock names that freeForOtherThreads calls. It holds a reference,
// so the lock must outlive it.
struct NSLockAdapter {
    NSLock& lock;
    bool try_lock() { return lock.tryLock(); }
    void unlock() { lock.unlock(); }
};

TEST(Synchronized, HoldsTheObjectsOwnLockRecursively) {
    auto a = alloc<NSObject>();
    auto b = alloc<NSObject>();
    int result = platform::synchronized(a, [&] {
        EXPECT_FALSE(freeForOtherThreads(platform::objectLock(*a)));
        EXPECT_TRUE(freeForOtherThreads(platform::objectLock(*b)));  // one lock per object
        return platform::synchronized(*a, [] { return 7; });         // the same thread enters again
    });
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(freeForOtherThreads(platform::objectLock(*a)));
}

TEST(Synchronized, NilLocksNothingAndClassesHaveTheirOwnLock) {
    std::shared_ptr<NSObject> none;
    // The 3 comes straight from the function, which still runs for a null object.
    EXPECT_EQ(platform::synchronized(none, [] { return 3; }), 3);
    Class cls = NSClassFromString("SyncService");
    ASSERT_NE(cls, nullptr);
    platform::synchronized(cls, [&] { EXPECT_FALSE(freeForOtherThreads(cls->classLock())); });
    EXPECT_TRUE(freeForOtherThreads(cls->classLock()));
}

TEST(NSLock, TryLockFailsWhileHeld) {
    auto lock = alloc<NSLock>();
    NSLockAdapter adapter{*lock};
    EXPECT_TRUE(lock->tryLock());
    EXPECT_FALSE(freeForOtherThreads(adapter));
    lock->unlock();
    EXPECT_TRUE(freeForOtherThreads(adapter));
}

}  // namespace
