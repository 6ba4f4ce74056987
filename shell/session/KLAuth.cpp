/*
 * Keeps the session as one dictionary in user defaults and answers its queries from there. No copy
 * is held here, so a save or a logout shows in the next call. Both writers store, synchronize and
 * only then post the notification, so an observer that asks at once sees the new state.
 */
#include "shell/session/KLAuth.h"

#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSUserDefaults.h"

namespace {

constexpr const char* kSessionKey = "__user_info";

std::optional<std::string> sessionField(const char* name) {
    auto session = NSUserDefaults::standardUserDefaults()->dictionaryForKey(kSessionKey);
    if (!session) return std::nullopt;
    const Value& value = (*session)[name];
    if (!value.string()) return std::nullopt;
    return *value.string();
}

}  // namespace

bool KLAuth::isLoggedIn() {
    auto cid = userCid();
    auto tok = token();
    return cid && !cid->empty() && tok && !tok->empty();
}

std::optional<std::string> KLAuth::userCid() {
    return sessionField("cid");
}

std::optional<std::string> KLAuth::token() {
    return sessionField("token");
}

void KLAuth::saveSession(const std::string& cid, const std::string& token) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(ValueDictionary{{"cid", cid}, {"token", token}}), kSessionKey);
    defaults->synchronize();
    NSNotificationCenter::defaultCenter()->postNotificationName(kAuthStateChangedNotification, nullptr);
}

void KLAuth::logoutCompletion(const std::function<void()>& completion) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    // A second logout in a row writes and posts nothing, yet its completion still runs.
    if (!defaults->objectForKey(kSessionKey).isNil()) {
        defaults->removeObjectForKey(kSessionKey);
        defaults->synchronize();
        NSNotificationCenter::defaultCenter()->postNotificationName(kAuthStateChangedNotification, nullptr);
    }
    if (completion) completion();
}
