/*
 * Fetches the recursive mutexes that the synchronized templates hold: an object's from its side
 * table, a class's from the class.
 */
#include "platform/foundation/base/Synchronized.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/ObjectSideTable.h"

namespace platform {

std::recursive_mutex& objectLock(const NSObject& obj) {
    return ObjectSideTable::of(obj).lock;
}

std::recursive_mutex& classLockOf(Class cls) {
    return cls->classLock();
}

}  // namespace platform
