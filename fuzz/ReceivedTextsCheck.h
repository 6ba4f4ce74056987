#pragma once
// What the targets that read server replies share: the reply as the app's reply road decodes
// it, and the check of every text a reply leaves behind: cleaned as its key says
// (ReceivedTexts), so that cleaning it again changes nothing. A text that is not stops the run.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/api/KLHttpClient.h"
#include "core/api/ReceivedTexts.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/text/TextSanitizer.h"

namespace fuzzcheck {

inline void expectCleanText(const std::string& text, std::string_view key) {
    if (platform::sanitizedText(text, ReceivedTexts::policyForKey(key)) == text) return;
    std::fprintf(stderr, "a text under \"%.*s\" is not clean: %s\n", static_cast<int>(key.size()), key.data(),
                 text.substr(0, 200).c_str());
    std::abort();
}

inline void expectCleanTexts(const Json& value, std::string_view key = {}) {
    if (value.is_string()) {
        expectCleanText(value.get<std::string>(), key);
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) expectCleanTexts(it.value(), it.key());
    } else if (value.is_array()) {
        for (const auto& element : value) expectCleanTexts(element, key);
    }
}

// Only errors are logged, and problems the app absorbs not at all.
inline void quietLogs() {
    platform::log::setLevel(platform::log::Level::Error);
    platform::setProblemHandler([](std::string_view) {});
}

// The bytes as the reply road decodes them, every text checked; nullopt when they make no reply.
inline std::optional<Json> receivedReply(const std::uint8_t* data, std::size_t size) {
    auto reply = KLHttpClient::decodeReply(NSData(data, size));
    if (reply) expectCleanTexts(*reply);
    return reply;
}

}  // namespace fuzzcheck
