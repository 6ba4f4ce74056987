#pragma once
// A person as the server sends one in the friend paths: the friend list, recommendations and
// address-book matches. "phone" is the number under the phone cipher, as received.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class SimpleUserEntity;

class ChatUserEntity : public JSONModel {
public:
    std::optional<std::string> phone;  // nullopt when the entry carries none
    std::shared_ptr<SimpleUserEntity> user_info;
    std::string last_ride_time;  // "yyyyMMddHHmmss"
    // nullptr for anything but an object.
    static std::shared_ptr<ChatUserEntity> fromJson(const Json& record);

    KL_MODEL_DECLARE(ChatUserEntity)
};
using ChatUserEntityRef = std::shared_ptr<ChatUserEntity>;
