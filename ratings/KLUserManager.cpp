#include "ratings/KLUserManager.h"

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Singleton.h"

namespace {
struct KLUserManagerState : NSObject {
    int syncs = 0;
};
}  // namespace

void KLUserManager::syncBlacklist() { ++platform::Singleton<KLUserManagerState>::shared()->syncs; }

int KLUserManager::syncCount() { return platform::Singleton<KLUserManagerState>::shared()->syncs; }
