// The blacklist, which the app syncs when it comes back to the foreground.

#include "platform/foundation/base/Hooks.h"
#include "ratings/KLUserManager.h"
#include "shell/links/KLLinks.h"

namespace {

[[maybe_unused]] const bool kRatingsLinksInstalled = platform::registerBootHook("RatingsLinks", 0, [] {
    KLLinks::table().syncBlacklist.install([] { KLUserManager::syncBlacklist(); });
});

}  // namespace
