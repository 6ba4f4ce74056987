/*
 * Reads and writes the device token in user defaults; a stored value that is not text reads as no
 * token, and nullopt is written as an empty Value.
 */
#include "shell/PushNotificationCenter.h"

#include "platform/foundation/storage/NSUserDefaults.h"

std::optional<std::string> PushNotificationCenter::deviceToken() {
    const Value value = NSUserDefaults::standardUserDefaults()->objectForKey("deviceToken");
    if (!value.string()) return std::nullopt;
    return *value.string();
}

void PushNotificationCenter::setDeviceToken(const std::optional<std::string>& token) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(token ? Value(*token) : Value(), "deviceToken");
}
