#pragma once
// The session of the logged-in user: its cid and token, kept in user defaults under
// "__user_info". Logging out posts "AUTH_STATE_CHANGED".

#include <functional>
#include <optional>
#include <string>

inline constexpr const char* kAuthStateChangedNotification = "AUTH_STATE_CHANGED";

class KLAuth {
public:
    // A stored session with a non-empty cid and a non-empty token.
    static bool isLoggedIn();
    static std::optional<std::string> userCid();
    static std::optional<std::string> token();

    // Keeps a new session (what a login or a registration ends with) and posts the change.
    static void saveSession(const std::string& cid, const std::string& token);
    // Forgets the session locally (nothing is sent) when there is one, then calls completion.
    static void logoutCompletion(const std::function<void()>& completion);
};
