#pragma once
// The current user: the one object that reloads the logged-in user's record from the server and
// tells listeners by the event "User_Update".

#include <memory>

#include "core/store/EventEmitter.h"

inline constexpr const char* kUserUpdateEvent = "User_Update";

class KLUser : public EventEmitter {
public:
    static std::shared_ptr<KLUser> currentUser();

    // Reloads the user from the server ("/User/userInfoGet") unless nobody is logged in or a
    // reload is under way; a good reply becomes the current record and "User_Update" is emitted.
    // Any other reply is ignored.
    void sync();
    bool isSyncing() const { return syncing_; }

private:
    bool syncing_ = false;
};
