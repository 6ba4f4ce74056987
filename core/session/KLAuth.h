#pragma once
// The login session of the one user of the device: the server's record of the session (its
// "userinfo", kept whole; "cid" and "token" are read here), in memory and stored under
// "__user_info" (see KLRecordVault.h) so that it survives restarts. The four account requests
// that make or change a session, and a local logout. Every change of the session posts
// "AUTH_STATE_CHANGED": after a login or a registration with the record as the
// notification's user info, after a logout that ended a session with none.
//
// Class operations only, on the main thread; completions run there, once. The stored record
// is read the first time the session is asked about.
//
// Failures are dictionaries that may hold "message" (the server's, or the transport error's
// description), never nullopt; nullopt is success. The values are sent as given (the screens
// encrypt phone numbers and passwords).

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/values/Value.h"

inline constexpr const char* kAuthStateChangedNotification = "AUTH_STATE_CHANGED";
inline constexpr const char* kAuthSessionKey = "__user_info";
inline constexpr const char* kAuthLastLoginKey = "_last_login";

class KLAuth {
public:
    using Failure = std::optional<ValueDictionary>;
    using Completion = std::function<void(const Failure& error)>;
    using CodeLoginCompletion = std::function<void(const Failure& error, const std::optional<ValueDictionary>& userInfo)>;
    using LogoutCompletion = std::function<void(const std::optional<std::string>& message)>;

    // A record whose "cid" and "token" are both usable (present, not null, not an empty text).
    static bool isLoggedIn();
    // The record's values (a number as its text), or nullopt without a record.
    static std::optional<std::string> userCid();
    static std::optional<std::string> token();
    // The whole record, or nullopt.
    static std::optional<ValueDictionary> sessionRecord();
    // Whether a login or registration ever succeeded on this device (kept as a flag, not as
    // the phone number; logout keeps it).
    static bool lastLogin();

    // "/User/userLogin" with "mpno" and "password"; the home information is refreshed before
    // the completion.
    static void loginWithPassword(const std::string& phone, const std::string& password, Completion completion);
    // "/User/userLoginWithCode" with "mpno" and "code" (the server registers an unknown
    // number); the completion gets the record, then the home information is refreshed.
    static void loginWithCheckCode(const std::string& phone, const std::string& code, CodeLoginCompletion completion);
    // "/User/v4UserRegister" with "mpno", "password", "checkcode", "name" and "gender".
    static void create(const std::string& phone, const std::string& password, const std::string& code,
                       const std::string& name, int gender, Completion completion);
    // "/User/passwordForget": the server answers 210 for success (0 fails). The session is not
    // touched.
    static void resetPassword(const std::string& phone, const std::string& password, Completion completion);
    // Local only: forgets the session (when there is one: its record, the user's stored record
    // and the app group's copy, then the change is posted); the completion always gets nullopt.
    static void logoutCompletion(const LogoutCompletion& completion);

    // Keeps a session record {cid, token} as a registration does (stored, flagged, posted;
    // the current user is left to its own fetch), without a request: the simulation server's
    // steps and tests hand over a session made elsewhere.
    static void saveSession(const std::string& cid, const std::string& token);
};
