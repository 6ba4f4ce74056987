/*
 * Keeps one text under a single key of the standard user defaults and holds no copy of its own, so
 * a read goes to what the last save or removal left there.
 */
#include "core/session/PushNotificationCenter.h"

#include "platform/foundation/storage/NSUserDefaults.h"

namespace {
constexpr const char* kPushCenterTokenKey = "deviceToken";
}  // namespace

std::optional<std::string> PushNotificationCenter::deviceToken() {
    const Value value = NSUserDefaults::standardUserDefaults()->objectForKey(kPushCenterTokenKey);
    // A value of any other type reads as no token.
    if (!value.string()) return std::nullopt;
    return *value.string();
}

void PushNotificationCenter::saveDeviceToken(const std::string& token) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setValue(Value(token), kPushCenterTokenKey);
    defaults->synchronize();
}

void PushNotificationCenter::removeDeviceToken() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(kPushCenterTokenKey);
    defaults->synchronize();
}
