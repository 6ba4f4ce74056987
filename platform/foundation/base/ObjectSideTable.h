#pragma once
// What an object keeps beside its own members: associated values and the lock of
// synchronized(). Made on first use, freed with the object. Internal to the base package.

#include <mutex>

#include "platform/foundation/base/AssociatedObjects.h"
#include "platform/foundation/base/NSObject.h"

namespace platform {

class ObjectSideTable {
public:
    // The table of obj, made on first use (safe from any thread).
    static ObjectSideTable& of(const NSObject& obj);
    // Called by ~NSObject.
    static void destroy(const NSObject& obj);

    AssociatedObjects associations;
    std::recursive_mutex lock;
};

}  // namespace platform
