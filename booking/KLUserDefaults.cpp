/*
 * Reads and writes one integer per user; both directions take their key from personCountKey, so a
 * count is found again only under the same cid.
 */
#include "booking/KLUserDefaults.h"

#include <optional>
#include <string>

#include "core/session/KLAuth.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/NSUserDefaults.h"

namespace {

std::optional<std::string> personCountKey() {
    auto cid = KLAuth::userCid();
    // An empty cid is treated like a missing one; otherwise the bare prefix would become a key
    // that belongs to no user.
    if (!cid || cid->empty()) return std::nullopt;
    return "OnOffWorkPersonCount_" + *cid;
}

}  // namespace

std::shared_ptr<KLUserDefaults> KLUserDefaults::sharedUserDefaults() { return platform::Singleton<KLUserDefaults>::shared(); }

std::shared_ptr<NSUserDefaults> KLUserDefaults::userDefaults() const { return NSUserDefaults::standardUserDefaults(); }

std::int64_t KLUserDefaults::lastOnOffWorkPersonCount() const {
    const auto key = personCountKey();
    return key ? userDefaults()->integerForKey(*key) : 0;
}

void KLUserDefaults::setLastOnOffWorkPersonCount(std::int64_t count) {
    const auto key = personCountKey();
    if (!key) return;
    userDefaults()->setInteger(count, *key);
    userDefaults()->synchronize();
}
