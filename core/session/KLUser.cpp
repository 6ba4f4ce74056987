/*
 * Keeps the record of the logged-in user in memory and on the device, and brings it in line with
 * the server. Full fetches run from sync() through startSync() to finishSync() and replace the
 * record, while property changes run through updateRequest() to finishUpdate() and are merged into
 * it. Both end in store(), which seals the record and leads to apply(), where the app group's
 * copy, the global user record and the listeners are brought up to date. Since fetches and changes
 * can overlap, fetches_ holds the outstanding fetches in the order sent, each with the changes
 * confirmed since. A change of session empties that list, so late fetch replies find no entry and
 * are ignored.
 */
#include "core/session/KLUser.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/api/RequestOrigin.h"
#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLRecordVault.h"
#include "core/session/SessionGeneration.h"
#include "core/util/NSDictionary+Nullable.h"
#include "core/util/NSMutableDictionary+Update.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/values/JsonValue.h"

namespace {

// iOS 7.1's NSFoundationVersionNumber: app groups need a later system.
constexpr double kUserAppGroupFoundationVersion = 1047.25;

std::optional<std::string> userUsableMessage(const std::optional<Json>& reply) {
    if (!reply || !platform::hasKey(*reply, "message")) return std::nullopt;
    return ServerReply::message(*reply);
}

}  // namespace

std::shared_ptr<KLUser> KLUser::currentUser() {
    // start() runs on the finished object instead of in a constructor, because it hands a weak
    // reference to that object to the notification observer.
    return platform::Singleton<KLUser>::shared([] {
        auto user = alloc<KLUser>();
        user->start();
        return user;
    });
}

KLUser::~KLUser() {
    if (authObserver_) NSNotificationCenter::defaultCenter()->removeObserver(authObserver_.get());
}

void KLUser::start() {
    // A record left by a run that ended between a logout and its cleanup belongs to no session.
    if (!KLAuth::isLoggedIn()) removeStoredRecord();
    reloadInfo();
    std::weak_ptr<KLUser> weak = weakSelf<KLUser>();
    authObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        kAuthStateChangedNotification, nullptr, nullptr, [weak](const std::shared_ptr<NSNotification>& note) {
            if (auto self = weak.lock()) self->authStateChanged(note);
        });
}

std::string KLUser::appGroupSuiteName() {
    return "group." + NSBundle::mainBundle()->bundleIdentifier();
}

namespace {

// The app group's defaults, where the system has app groups.
std::shared_ptr<NSUserDefaults> userAppGroupDefaults() {
    // The comparison excludes the bound itself: a system reporting exactly 1047.25 gets nullptr,
    // and the callers then skip the shared copy.
    if (platform::settings().foundationVersionNumber <= kUserAppGroupFoundationVersion) return nullptr;
    return alloc<NSUserDefaults>()->initWithSuiteName(KLUser::appGroupSuiteName());
}

}  // namespace

// Touches the stored copies only. userInfo_ keeps its value until reloadInfo() runs, so a caller
// that ends a session has to call that afterwards. The presence checks spare a synchronize() when
// there is nothing to remove.
void KLUser::removeStoredRecord() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (!defaults->objectForKey(kUserCacheKey).isNil()) {
        defaults->removeObjectForKey(kUserCacheKey);
        defaults->synchronize();
    }
    if (auto group = userAppGroupDefaults(); group && !group->objectForKey(kUserAppGroupKey).isNil()) {
        group->removeObjectForKey(kUserAppGroupKey);
        group->synchronize();
    }
}

void KLUser::reloadInfo() {
    apply(KLRecordVault::open(NSUserDefaults::standardUserDefaults()->objectForKey(kUserCacheKey), kUserCacheKey));
}

// The one place where userInfo_ is replaced. The event comes last, so a listener already finds the
// new record here, in the app group and in GlobalObj. With nullopt the same path clears the shared
// copy and shows no user.
void KLUser::apply(std::optional<ValueDictionary> record) {
    userInfo_ = std::move(record);
    if (auto group = userAppGroupDefaults()) {
        std::optional<NSData> shared;
        if (userInfo_) {
            // The extension needs the user, not the session.
            ValueDictionary copy = *userInfo_;
            copy.erase("token");
            shared = KLRecordVault::seal(copy, kUserAppGroupKey);
        }
        // A copy that could not be sealed removes the old one as well, so the app group is not
        // left with an outdated user.
        if (shared) {
            group->setObject(Value(*shared), kUserAppGroupKey);
        } else {
            group->removeObjectForKey(kUserAppGroupKey);
        }
        group->synchronize();
    }
    // Readers of the global user record see the same user.
    GlobalObj::showCurrentUser(compactObject());
    emit(kUserUpdateEvent);
}

void KLUser::store(const ValueDictionary& record) {
    // A reply that lands after the session ended (a forced logout) keeps nothing of the user.
    if (!KLAuth::isLoggedIn()) {
        platform::log::info("user: no session, the user's record is not kept");
        return;
    }
    auto defaults = NSUserDefaults::standardUserDefaults();
    auto sealed = KLRecordVault::seal(record, kUserCacheKey);
    if (sealed) {
        defaults->setObject(Value(*sealed), kUserCacheKey);
    } else {
        // The earlier record goes too; otherwise the next start would load outdated values as if
        // they were current. The new one is then applied from memory, since reloadInfo() would
        // find nothing.
        defaults->removeObjectForKey(kUserCacheKey);
        platform::log::error("user: the user's record could not be stored; it lasts until the app ends");
    }
    defaults->synchronize();
    if (sealed) {
        reloadInfo();
    } else {
        apply(record);
    }
}

// Calls made while a fetch of the same session is under way are folded into one: three of them set
// syncAgain_ three times and lead to a single further fetch when the newest one finishes. A fetch
// of an older session does not hold up a new one.
void KLUser::sync() {
    if (!KLAuth::isLoggedIn()) return;
    if (onSyncing_ && syncSession_ == KLAuthSessionGeneration()) {
        syncAgain_ = true;
        return;
    }
    startSync();
}

void KLUser::startSync() {
    onSyncing_ = true;
    syncAgain_ = false;
    const std::uint64_t session = KLAuthSessionGeneration();
    syncSession_ = session;
    const std::uint64_t ticket = ++lastTicket_;
    // The entry has to exist before the request is sent, as finishSync() discards a reply whose
    // ticket is not in the list. Tickets only grow, so the list stays ordered by the time of
    // sending.
    fetches_.push_back({ticket, {}});
    const std::string cid = KLAuth::userCid().value_or("");
    std::weak_ptr<KLUser> weak = weakSelf<KLUser>();
    KLPhpClient::request("/User/userInfoGet", {{"cid", cid}, {"usercid", cid}},
                         [weak, ticket, session](const NSErrorPtr& error, const std::optional<Json>& reply) {
                             if (auto self = weak.lock()) self->finishSync(ticket, session, error, reply);
                         });
}

// Suppose fetch 1 is out when a name change to "B" is confirmed: entry 1 notes the change and
// fetch 2 is sent. If reply 1 lands first with the old name "A", the noted "B" is laid over it,
// and reply 2 later replaces the whole record. If reply 2 lands first, entries 1 and 2 are both
// erased and reply 1 is ignored.
void KLUser::finishSync(std::uint64_t ticket, std::uint64_t session, const NSErrorPtr& error,
                        const std::optional<Json>& reply) {
    // Gone: another session began, or a later fetch landed.
    auto fetch = std::find_if(fetches_.begin(), fetches_.end(), [ticket](const Fetch& f) { return f.ticket == ticket; });
    if (fetch == fetches_.end()) return;
    const bool newest = ticket == lastTicket_;
    // An older reply leaves the flag alone, because the newest fetch is still out. It is cleared
    // before store() emits the update, so a listener that calls sync() starts a fetch instead of
    // only marking one.
    if (newest) onSyncing_ = false;
    const bool again = newest && std::exchange(syncAgain_, false);
    const bool sameSession = KLAuthSessionGeneration() == session;
    const Json* info = sameSession && !error && reply && KLPhpClient::replyHasCode(*reply, 0)
                           ? platform::jsonMember(*reply, "userinfo")
                           : nullptr;
    if (info && info->is_object()) {
        // Moved out first, because the erase below destroys the entry that holds it.
        const ValueDictionary laterChanges = std::move(fetch->laterChanges);
        // The fetches sent before this one read the server earlier still.
        fetches_.erase(fetches_.begin(), fetch + 1);
        if (platform::hasKey(*info, "token")) {
            KLPhpClient::setCommonParams({{"token", Value::fromJson((*info)["token"])}});
        }
        // The whole record is replaced, not merged; what the server confirmed after this fetch
        // read it stands over it.
        ValueDictionary record = *Value::fromJson(*info).dictionary();
        NSMutableDictionary_Update::updateEntitiesFromDictionary(record, laterChanges);
        store(record);
    } else {
        // A failed fetch removes only its own entry. Earlier ones may still bring a usable record,
        // and later ones are still to come.
        fetches_.erase(fetch);
    }
    if (again) sync();
}

void KLUser::changeConfirmed(const ValueDictionary& changes) {
    // The changes are noted before startSync() adds its entry: the new fetch is sent after the
    // server confirmed them and needs no correction. startSync() is called directly because sync()
    // would only set syncAgain_ and wait for the fetch that is now stale.
    for (Fetch& fetch : fetches_) NSMutableDictionary_Update::updateEntitiesFromDictionary(fetch.laterChanges, changes);
    // A fetch of an older session is dropped anyway; the session's change starts the new one.
    if (!onSyncing_ || syncSession_ != KLAuthSessionGeneration()) return;
    startSync();
}

void KLUser::mergeConfirmed(ValueDictionary record, const ValueDictionary& changes) {
    // Compared before store(), which replaces userInfo_. A home refresh that brings the same
    // driver fields again therefore starts no extra fetch of the user.
    const bool changed = !userInfo_ || record != *userInfo_;
    store(record);
    // A merge that changed nothing tells no fetch under way that it is stale.
    if (changed) changeConfirmed(changes);
}

void KLUser::refreshWithEntities(const ValueDictionary& entities) {
    // Without a record the merge begins from an empty one, so the stored result may hold just the
    // given entries until a full fetch replaces it.
    ValueDictionary record = userInfo_.value_or(ValueDictionary{});
    NSMutableDictionary_Update::updateEntitiesFromDictionary(record, entities);
    mergeConfirmed(std::move(record), entities);
}

std::shared_ptr<UserInfoEntity> KLUser::compactObject() const {
    if (!userInfo_) return nullptr;
    return UserInfoEntity::fromDictionary(Value(*userInfo_).toJson());
}

void KLUser::setCompactObject(const std::shared_ptr<UserInfoEntity>& entity) {
    if (!entity || !userInfo_) return;
    ValueDictionary record = *userInfo_;
    // Only what the caller changed in the record's entity counts as confirmed: the rest of the
    // entity is the record as it was, and a fetch under way may bring fresher values of it.
    const Value form = Value::fromJson(entity->toDictionary());
    const auto current = compactObject();
    // Both sides pass through the same entity conversion, so differences it introduces do not
    // count as changes. If the record has name "A" and gender 1 and the entity has name "B" and
    // gender 1, only the name is merged and noted against the fetches under way.
    const Value before = current ? Value::fromJson(current->toDictionary()) : Value();
    const ValueDictionary changes = NSMutableDictionary_Update::changedEntries(
        before.dictionary() ? *before.dictionary() : ValueDictionary{}, form.dictionary() ? *form.dictionary() : ValueDictionary{});
    NSMutableDictionary_Update::updateEntitiesFromDictionary(record, changes);
    mergeConfirmed(std::move(record), changes);
}

Value KLUser::valueForProperty(std::string_view key) const {
    if (!userInfo_ || !NSDictionary_Nullable::hasKey(*userInfo_, key)) return Value();
    return (*userInfo_)[key];
}

bool KLUser::addressInfoCompleted() const {
    if (!userInfo_) return false;
    const Value profile = profileInfo();
    return NSDictionary_Nullable::hasKey(profile, "living_point") && NSDictionary_Nullable::hasKey(profile, "working_point");
}

bool KLUser::driverInfoCompleted() const {
    const Value driver = driverInfo();
    if (!NSDictionary_Nullable::hasKey(driver, "havecarphoto")) return false;
    // Only 3 counts as complete. The result also picks the request in setValueForProperty(): with
    // 3 the driver's data goes to "/User/infoModify", with 2 or no value to "/User/driverInfoSet".
    return driver["havecarphoto"].intValue() == 3;
}

void KLUser::setValueForProperty(const Value& value, const std::string& property, Handler completion) {
    if (!KLAuth::isLoggedIn()) return;
    const std::string cid = KLAuth::userCid().value_or("");
    // A text or number is sent as one parameter named after the property. A dictionary supplies
    // the parameters itself, and the property then only selects the request. For any other kind of
    // value, as without a session, nothing is sent and the completion is not called.
    if (value.string() || value.isNumber()) {
        ValueDictionary params;
        params.set(property, value);
        params.set("user_cid", cid);
        updateUserInfo(params, std::move(completion));
        return;
    }
    const ValueDictionary* given = value.dictionary();
    if (!given) return;
    ValueDictionary params = *given;
    // Set after the copy, so the session's cid replaces one the caller may have put in the
    // dictionary.
    params.set("cid", cid);
    if (property == "driverinfo") {
        if (driverInfoCompleted()) {
            modifyUserInfo(params, std::move(completion));
        } else {
            setDriverInfo(params, std::move(completion));
        }
    } else if (property == "avatar") {
        uploadAvatar(params, std::move(completion));
    } else {
        params.set("user_cid", cid);
        updateUserInfo(params, std::move(completion));
    }
}

void KLUser::updateUserInfo(const ValueDictionary& params, Handler handler) {
    updateRequest("/User/updateUserInfo", params, std::move(handler), false);
}

void KLUser::setDriverInfo(const ValueDictionary& params, Handler handler) {
    updateRequest("/User/driverInfoSet", params, std::move(handler), false);
}

void KLUser::modifyUserInfo(const ValueDictionary& params, Handler handler) {
    updateRequest("/User/infoModify", params, std::move(handler), false);
}

void KLUser::uploadAvatar(const ValueDictionary& params, Handler handler) {
    updateRequest("/User/infoModify", params, std::move(handler), true);
}

void KLUser::updateRequest(const std::string& path, const ValueDictionary& params, Handler handler, bool upload) {
    std::weak_ptr<KLUser> weak = weakSelf<KLUser>();
    auto done = [weak, handler = std::move(handler)](const NSErrorPtr& error, const std::optional<Json>& reply) {
        if (auto self = weak.lock()) {
            self->finishUpdate(error, reply, handler);
        } else if (handler) {
            // The handler is still called when the user object is gone, so a screen waiting for it
            // is not left hanging.
            handler(std::nullopt);
        }
    };
    if (upload) {
        KLPhpClient::upload(path, params, std::move(done), KLPhpClient::UploadJPEG);
    } else {
        KLPhpClient::request(path, params, std::move(done));
    }
}

// Unlike a fetch, the reply's "userinfo" is merged, so entries it does not mention keep their
// values. The merge comes before the handler, which can therefore read the new record. On failure
// the server's message is preferred to the transport error's description.
void KLUser::finishUpdate(const NSErrorPtr& error, const std::optional<Json>& reply, const Handler& handler) {
    if (!error && reply && KLPhpClient::replyHasCode(*reply, 0)) {
        const Json* info = platform::jsonMember(*reply, "userinfo");
        if (info && info->is_object()) {
            if (userInfo_) {
                ValueDictionary record = *userInfo_;
                const ValueDictionary changes = *Value::fromJson(*info).dictionary();
                NSMutableDictionary_Update::updateEntitiesFromDictionary(record, changes);
                mergeConfirmed(std::move(record), changes);
            }
            if (handler) handler(std::nullopt);
            return;
        }
    }
    std::optional<std::string> message = userUsableMessage(reply);
    if (!message && error) message = error->localizedDescription();
    if (handler) handler(message);
}

void KLUser::locateUpdate() {
    if (!KLAuth::isLoggedIn()) return;
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("role", "1");
    params.set("trigger_source", "auto");
    // Without a known position the report still goes out, just without coordinates.
    if (auto location = KLLocationService::defaultService()->currentLocation()) {
        params.set("latitude", location->coordinate().latitude);
        params.set("longitude", location->coordinate().longitude);
    }
    // A named local stays alive until the function returns, and so covers the request below; an
    // unnamed temporary would be destroyed at the end of this statement.
    const RepeatedRequests::Background report(RepeatedRequests::Kind::Report);
    KLPhpClient::request("/User/updateCurrentInfo", params, nullptr);
}

void KLUser::authStateChanged(const std::shared_ptr<NSNotification>&) {
    KLPhpClient::removeCommonParam("token");
    // Whatever was fetched for the session before is dropped.
    fetches_.clear();
    onSyncing_ = false;
    syncAgain_ = false;
    if (KLAuth::isLoggedIn()) {
        sync();
        return;
    }
    // The session's end removed the stored record already; this one forgets it too.
    removeStoredRecord();
    reloadInfo();
}
