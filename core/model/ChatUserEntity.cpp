/*
 * Maps a friend-path person from JSON; fromJson gives either a filled entry or nullptr, so callers
 * must check before using it.
 */
#include "core/model/ChatUserEntity.h"

#include <nlohmann/json.hpp>

#include "core/model/SimpleUserEntity.h"

KL_MODEL_DEFINE(ChatUserEntity, KL_FIELD(phone), KL_FIELD(user_info), KL_FIELD(last_ride_time))

std::shared_ptr<ChatUserEntity> ChatUserEntity::fromJson(const Json& record) {
    if (!record.is_object()) return nullptr;
    auto entry = std::make_shared<ChatUserEntity>();
    if (!entry->initWithDictionary(record)) return nullptr;
    return entry;
}
