#pragma once
// The current user: the one object that holds the logged-in user's full record (the server's
// user keys: name, gender, phone, avatar, profile addresses, driver and car information...).
// The record is kept under "__user_info_cache" (see KLRecordVault.h) so that it is there at
// once after a restart; a copy without the token goes to the app group's "taxi.user" for the
// app's extension. It follows the session: on "AUTH_STATE_CHANGED" it fetches the user after
// a login and forgets it after a logout. Every reload emits "User_Update" (no argument).
//
// Nothing of the user is stored without a session: a merge, a fetch or an update reply that
// lands while logged out (after a forced logout, say) changes neither the record nor its two
// stored copies. The session's end removes both copies itself (KLAuth's logout), whether or not
// this object exists yet.
//
// Handlers get a message on failure (the server's, else the transport error's description)
// and nullopt otherwise; a failure that carries no message at all ends with nullopt too.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/EventEmitter.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"

class UserInfoEntity;
class NSNotification;

inline constexpr const char* kUserUpdateEvent = "User_Update";
inline constexpr const char* kUserCacheKey = "__user_info_cache";
inline constexpr const char* kUserAppGroupKey = "taxi.user";

class KLUser : public EventEmitter {
public:
    using Handler = std::function<void(const std::optional<std::string>& message)>;

    // The one instance: made on first use, which reloads the cache and starts observing the
    // session.
    static std::shared_ptr<KLUser> currentUser();
    ~KLUser() override;

    // Re-reads the cache, rewrites the app-group copy and emits "User_Update".
    void reloadInfo();
    // Fetches the user ("/User/userInfoGet") unless nobody is logged in; one fetch at a time,
    // and one asked for while a fetch is under way runs once after it (a change told meanwhile
    // is not lost). A good reply replaces the whole record (and its token becomes the common
    // "token"). Other replies are ignored.
    //
    // A fetch whose reply could only be dropped is not waited for: one asked for in another
    // session than the fetch under way starts at once (the older session's reply is dropped),
    // and so does one after a change of the record the server confirmed (a merge, an update's
    // reply, a stored entity) that changed it while a fetch was under way, since that fetch may
    // have read the server before the change. Its reply is still taken unless a later fetch's
    // landed first, with every change confirmed after it was sent merged over it: it never
    // undoes a change, and a failed later fetch does not lose it.
    void sync();
    // Whether the newest fetch is under way.
    bool isSyncing() const { return onSyncing_; }
    // Deep-merges into the record (an empty one when there is none), stores, reloads; nothing
    // without a session.
    void refreshWithEntities(const ValueDictionary& entities);

    // The record, or nullopt when no user is cached.
    const std::optional<ValueDictionary>& userInfo() const { return userInfo_; }
    // The record as a UserInfoEntity, or nullptr.
    std::shared_ptr<UserInfoEntity> compactObject() const;
    // Deep-merges the entity's dictionary into the record in place, stores, reloads. Nothing
    // without an entity or without a cached record.
    void setCompactObject(const std::shared_ptr<UserInfoEntity>& entity);

    // The record's value when usable (present, not null, not an empty text), else nil.
    Value valueForProperty(std::string_view key) const;
    Value valueForKey(std::string_view key) const override { return valueForProperty(key); }
    Value profileInfo() const { return valueForProperty("user_profile_info"); }
    Value driverInfo() const { return valueForProperty("driverinfo"); }
    // A record whose "user_profile_info" has usable "living_point" and "working_point".
    bool addressInfoCompleted() const;
    // A usable "driverinfo" whose "havecarphoto" is the integer 3 (car photos approved).
    bool driverInfoCompleted() const;

    // One profile change. A text or number goes as {property: value, "user_cid"} to
    // "/User/updateUserInfo". A dictionary goes with "cid" added: "driverinfo" to
    // "/User/infoModify" once the driver information is complete, else "/User/driverInfoSet";
    // "avatar" as a JPEG upload to "/User/infoModify"; any other name with "user_cid" too to
    // "/User/updateUserInfo". Nothing happens (and the completion is never called) while
    // logged out or for any other kind of value.
    void setValueForProperty(const Value& value, const std::string& property, Handler completion);
    void updateUserInfo(const ValueDictionary& params, Handler handler);
    void setDriverInfo(const ValueDictionary& params, Handler handler);
    void modifyUserInfo(const ValueDictionary& params, Handler handler);
    // params hold the image.
    void uploadAvatar(const ValueDictionary& params, Handler handler);

    // Reports the user's position ("/User/updateCurrentInfo") when logged in; the reply is
    // ignored.
    void locateUpdate();

    // The session changed: fetch the user after a login, forget it after a logout. The
    // common "token" is dropped either way (a fetch brings the new one), so no request after
    // a logout carries one.
    void authStateChanged(const std::shared_ptr<NSNotification>& notification);

    // The application group whose defaults hold "taxi.user".
    static std::string appGroupSuiteName();
    // Removes "__user_info_cache" and the app group's "taxi.user" (the object, when there is
    // one, keeps its record in memory until its next reload).
    static void removeStoredRecord();

private:
    void start();
    // Stores the record (sealed) and reloads; a record that cannot be sealed is kept for this
    // run only. Nothing without a session.
    void store(const ValueDictionary& record);
    void apply(std::optional<ValueDictionary> record);
    void startSync();
    // A change the server confirmed (merged as `changes`) is in the record: the fetches under
    // way may have read the server before it.
    void changeConfirmed(const ValueDictionary& changes);
    void finishSync(std::uint64_t ticket, std::uint64_t session, const NSErrorPtr& error,
                    const std::optional<Json>& reply);
    // Merges and stores; a confirmed change when the record changed.
    void mergeConfirmed(ValueDictionary record, const ValueDictionary& changes);
    void updateRequest(const std::string& path, const ValueDictionary& params, Handler handler, bool upload);
    void finishUpdate(const NSErrorPtr& error, const std::optional<Json>& reply, const Handler& handler);

    std::optional<ValueDictionary> userInfo_;
    bool onSyncing_ = false;
    bool syncAgain_ = false;
    std::uint64_t syncSession_ = 0;  // the session of the fetch under way
    // The fetches under way in this session, oldest first, each with the changes confirmed
    // since it was sent.
    struct Fetch {
        std::uint64_t ticket = 0;
        ValueDictionary laterChanges;
    };
    std::vector<Fetch> fetches_;
    std::uint64_t lastTicket_ = 0;
    std::shared_ptr<NSObject> authObserver_;
};
