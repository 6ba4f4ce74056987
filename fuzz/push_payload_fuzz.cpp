// Arbitrary text as a push payload, as the push service hands it to the app: read as JSON, and
// the readers every handler starts from (the type of a received message, the "e" of a tapped
// notification, the texts of its values) run over it. None may throw or crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/logging/Log.h"
#include "platform/foundation/values/JsonValue.h"
#include "app/push/KLNotificationManager.h"
#include "shell/push/PushPayload.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::log::setLevel(platform::log::Level::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = platform::parseJson(text);
    if (!json) return 0;
    const Value value = Value::fromJson(*json);
    const ValueDictionary* payload = value.dictionary();
    if (!payload) return 0;
    if (const auto type = KLNotificationManager::receivedType(*payload)) (void)KLPushPayload::typeValue(*type);
    if (const auto type = KLNotificationManager::openedType(*payload)) (void)KLPushPayload::typeValue(*type);
    const auto parts = KLPushPayload::splitE((*payload)["e"]);
    if (KLNotificationManager::openedType(*payload) && parts.size() < 2) std::abort();  // a type needs two parts
    for (const auto& [key, member] : *payload) {
        (void)key;
        (void)KLPushPayload::text(member);
    }
    return 0;
}
