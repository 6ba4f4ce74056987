#pragma once
// The current user: the one object that reloads the logged-in user's record from the server and
// tells listeners by the event "User_Update".

#include <memory>
#include <string_view>

#include "core/store/EventEmitter.h"
#include "platform/foundation/values/Value.h"

class UserInfoEntity;

inline constexpr const char* kUserUpdateEvent = "User_Update";

class KLUser : public EventEmitter {
public:
    static std::shared_ptr<KLUser> currentUser();

    // Reloads the user from the server ("/User/userInfoGet") unless nobody is logged in or a
    // reload is under way; a good reply becomes the current record and "User_Update" is emitted.
    // Any other reply is ignored.
    void sync();
    bool isSyncing() const { return syncing_; }

    // The current user's record, or nullptr.
    std::shared_ptr<UserInfoEntity> compactObject() const;
    // One field of the record when usable (present, not null, not an empty text), else nil.
    Value valueForProperty(std::string_view key) const;
    // The record's "user_profile_info" has both a usable "living_point" and "working_point".
    bool addressInfoCompleted() const;

private:
    bool syncing_ = false;
};
