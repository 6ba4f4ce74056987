/*
 * Keeps the login session and runs the account requests around it. The session is one record in
 * memory, loaded from the standard user defaults on first use and shared by the accessors. A login
 * or registration reply goes through authReadReply, which yields either a failure or a record; a
 * record goes on to authKeepSession, which stores it and posts the change. Loading, keeping and
 * ending a session each raise authGeneration, so a caller can compare two numbers to learn whether
 * the session has changed in between.
 */
#include "core/session/KLAuth.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLHomeInfo.h"
#include "core/session/KLRecordVault.h"
#include "core/session/SessionGeneration.h"
#include "core/session/KLUser.h"
#include "core/util/NSDictionary+Nullable.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/values/JsonValue.h"

namespace {

// loaded tells "not read yet" from "read, and nobody is logged in", which both have an empty
// record.
struct AuthSessionState : NSObject {
    bool loaded = false;
    std::optional<ValueDictionary> record;
};

// Outside the state, which tests make anew: a number never comes back within a run.
std::uint64_t authGeneration = 0;

// Reach the session through this function, not the singleton, or the stored record may not have
// been loaded yet.
std::shared_ptr<AuthSessionState> authSession() {
    auto state = platform::Singleton<AuthSessionState>::shared();
    if (!state->loaded) {
        state->loaded = true;
        // Counts even when no record is found. In a fresh run the load gives 1, a login 2 and the
        // logout after it 3.
        ++authGeneration;
        // A missing, foreign or damaged record leaves the app logged out.
        state->record = KLRecordVault::open(NSUserDefaults::standardUserDefaults()->objectForKey(kAuthSessionKey),
                                            kAuthSessionKey);
    }
    return state;
}

// None without a session; otherwise whatever text the record gives for the key.
std::optional<std::string> authRecordText(const char* key) {
    const auto& record = authSession()->record;
    if (!record) return std::nullopt;
    return (*record)[key].stringValue();
}

// Registration alone changes how authReadReply words a failure; the two logins are treated alike
// there.
enum class AuthRequestKind { PasswordLogin, CodeLogin, Registration };

// Keeps a new session: in memory, merged into the current user (logins), stored, flagged and
// posted.
void authKeepSession(const ValueDictionary& record, bool mergeIntoUser) {
    // Set before the merge, the storing and the notification, so that code they run already reads
    // the new session through KLAuth. The call also loads the stored session first, which
    // therefore cannot overwrite this one later.
    authSession()->record = record;
    ++authGeneration;
    if (mergeIntoUser) KLUser::currentUser()->refreshWithEntities(record);
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (auto sealed = KLRecordVault::seal(record, kAuthSessionKey)) {
        defaults->setObject(Value(*sealed), kAuthSessionKey);
    } else {
        // Logged in for this run only.
        defaults->removeObjectForKey(kAuthSessionKey);
        platform::log::error("session: the session could not be stored; it lasts until the app ends");
    }
    // Set even when sealing failed: it records that a login took place, not that a session is
    // stored.
    defaults->setBool(true, kAuthLastLoginKey);
    defaults->synchronize();
    // Observers get the new record with the notification; the one posted by a logout carries none.
    NSNotificationCenter::defaultCenter()->postNotificationName(kAuthStateChangedNotification, nullptr, record);
}

// The failure of a login or a registration reply, or nullopt with the record for a success.
KLAuth::Failure authReadReply(const NSErrorPtr& error, const std::optional<Json>& reply, AuthRequestKind kind,
                              std::optional<ValueDictionary>& record) {
    // An empty dictionary is still a failure; success is nullopt only. Callers must test whether
    // there is a failure, not whether it holds a message.
    ValueDictionary failure;
    if (error) {
        failure.set("message", kind == AuthRequestKind::Registration ? error->description() : error->localizedDescription());
        return failure;
    }
    // Neither an error nor a reply: a failure without a message.
    if (!reply) return failure;
    const auto code = ServerReply::code(*reply);
    // A refusal by the server. Its message is copied only when the reply has one, so "message" may
    // be absent from the failure.
    if (code && *code != 0) {
        if (platform::hasKey(*reply, "message")) failure.set("message", Value::fromJson((*reply)["message"]));
        return failure;
    }
    if (code && *code == 0) {
        // A session needs a record to hold; anything but an object is no session.
        const Json* info = platform::jsonMember(*reply, "userinfo");
        if (info && info->is_object()) {
            Value value = Value::fromJson(*info);
            // Taking the dictionary without a test relies on the is_object() check above.
            record = *value.dictionary();
            return std::nullopt;
        }
    }
    // Reached when the reply has no readable code, or has code 0 without a userinfo object; no
    // message is given for either.
    return failure;
}

}  // namespace

bool KLAuth::isLoggedIn() {
    const auto& record = authSession()->record;
    // Needs both keys: a record with only a cid does not count as logged in, though userCid()
    // still returns it.
    return record && NSDictionary_Nullable::hasKey(*record, "cid") && NSDictionary_Nullable::hasKey(*record, "token");
}

std::optional<std::string> KLAuth::userCid() { return authRecordText("cid"); }

std::optional<std::string> KLAuth::token() { return authRecordText("token"); }

std::optional<ValueDictionary> KLAuth::sessionRecord() { return authSession()->record; }

std::uint64_t KLAuthSessionGeneration() {
    // Without this, a first call would return 0 and the load that follows would raise the number
    // to 1, looking like a change of session.
    authSession();  // the stored session, once read, is a session of its own
    return authGeneration;
}

bool KLAuth::lastLogin() {
    // Tests that the flag exists, not its value. logoutCompletion leaves it in place, so it stays
    // true after a logout.
    return !NSUserDefaults::standardUserDefaults()->objectForKey(kAuthLastLoginKey).isNil();
}

void KLAuth::loginWithPassword(const std::string& phone, const std::string& password, Completion completion) {
    KLPhpClient::request("/User/userLogin", {{"mpno", phone}, {"password", password}},
                         [completion = std::move(completion)](const NSErrorPtr& error, const std::optional<Json>& reply) {
                             std::optional<ValueDictionary> record;
                             // The record is filled only when no failure comes back, which is what
                             // allows *record below.
                             Failure failure = authReadReply(error, reply, AuthRequestKind::PasswordLogin, record);
                             if (!failure) {
                                 authKeepSession(*record, true);
                                 // Started after the session is kept, so the sync begins with the
                                 // new login in place, and before the caller is told.
                                 KLHomeInfo::sharedInfo()->sync();
                             }
                             if (completion) completion(failure);
                         });
}

void KLAuth::loginWithCheckCode(const std::string& phone, const std::string& code, CodeLoginCompletion completion) {
    KLPhpClient::request("/User/userLoginWithCode", {{"mpno", phone}, {"code", code}},
                         [completion = std::move(completion)](const NSErrorPtr& error, const std::optional<Json>& reply) {
                             std::optional<ValueDictionary> record;
                             Failure failure = authReadReply(error, reply, AuthRequestKind::CodeLogin, record);
                             if (failure) {
                                 // A failure leaves any session already held as it was.
                                 if (completion) completion(failure, std::nullopt);
                                 return;
                             }
                             authKeepSession(*record, true);
                             // The caller gets the record and runs before the home sync starts,
                             // the reverse of loginWithPassword.
                             if (completion) completion(std::nullopt, record);
                             KLHomeInfo::sharedInfo()->sync();
                         });
}

void KLAuth::create(const std::string& phone, const std::string& password, const std::string& code,
                    const std::string& name, int gender, Completion completion) {
    ValueDictionary params;
    params.set("mpno", phone);
    params.set("password", password);
    params.set("checkcode", code);
    params.set("name", name);
    // Sent as text: gender 1 goes out as "1".
    params.set("gender", std::to_string(gender));
    KLPhpClient::request("/User/v4UserRegister", params,
                         [completion = std::move(completion)](const NSErrorPtr& error, const std::optional<Json>& reply) {
                             std::optional<ValueDictionary> record;
                             Failure failure = authReadReply(error, reply, AuthRequestKind::Registration, record);
                             // Keeps the session without merging it into the current user and
                             // without a home sync, unlike the logins.
                             if (!failure) authKeepSession(*record, false);
                             if (completion) completion(failure);
                         });
}

void KLAuth::resetPassword(const std::string& phone, const std::string& password, Completion completion) {
    KLPhpClient::request("/User/passwordForget", {{"mpno", phone}, {"password", password}},
                         [completion = std::move(completion)](const NSErrorPtr& error, const std::optional<Json>& reply) {
                             // Prepared up front, so a callback with neither error nor reply still
                             // reports a failure, just without a message.
                             ValueDictionary failure;
                             if (error) {
                                 failure.set("message", error->description());
                             } else if (reply) {
                                 // This request's success is 210.
                                 if (ServerReply::code(*reply) == 210) {
                                     // The session is left alone: a new password does not log the
                                     // user in.
                                     if (completion) completion(std::nullopt);
                                     return;
                                 }
                                 // Here code 0 is a failure like any other code but 210, which is
                                 // why authReadReply is not used.
                                 if (platform::hasKey(*reply, "message")) failure.set("message", Value::fromJson((*reply)["message"]));
                             }
                             if (completion) completion(failure);
                         });
}

void KLAuth::logoutCompletion(const LogoutCompletion& completion) {
    // Without a cid there is nothing to end: the number stays, no notification is posted, and the
    // completion below still reports success.
    if (userCid()) {
        // Cleared before the notification, so observers already find isLoggedIn() false. loaded
        // stays true, so the stored record is not read again.
        authSession()->record.reset();
        ++authGeneration;
        auto defaults = NSUserDefaults::standardUserDefaults();
        defaults->removeObjectForKey(kAuthSessionKey);
        defaults->synchronize();
        // The user's record goes with the session, at once: not only where an observer is.
        KLUser::removeStoredRecord();
        NSNotificationCenter::defaultCenter()->postNotificationName(kAuthStateChangedNotification, nullptr);
    }
    if (completion) completion(std::nullopt);
}

void KLAuth::saveSession(const std::string& cid, const std::string& token) {
    ValueDictionary record;
    record.set("cid", cid);
    record.set("token", token);
    // The new record replaces the old one whole, so it holds these two keys and nothing else. The
    // current user is not merged, but storing and the notification happen as for a login.
    authKeepSession(record, false);
}
