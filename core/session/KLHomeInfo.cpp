/*
 * Fetches the server's home information, keeps the last one in memory and tells listeners whether
 * a refresh replaced it. sync() sends the request and finish() takes the reply: it swaps the
 * information, passes driver fields on to KLUser and hands the configuration version to the
 * configuration manager. Session notifications reach sessionChanged(), which compares the current
 * cid with that of the request and that of the last known session to decide what to drop. The
 * updating_ flag ties these steps together by admitting one request at a time.
 */
#include "core/session/KLHomeInfo.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "core/store/KLCommonConfigsManager.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/values/JsonValue.h"

namespace {

// The driver fields of the information that the user's "driverinfo" takes, under their keys.
constexpr const char* kHomeInfoDriverFields[] = {"carPhotoInfos", "driverLicensePhotoInfo", "licensePhotoInfo",
                                                 "carPhotoInfo", "driver_info_state"};

}  // namespace

std::shared_ptr<KLHomeInfo> KLHomeInfo::sharedInfo() {
    auto info = platform::Singleton<KLHomeInfo>::shared();
    // The flag goes up before the observer and the first sync() are set up, so a nested or later
    // call neither registers nor fetches twice. The observer comes before sync(), so a session
    // change during the first refresh is noticed.
    if (!info->started_) {
        info->started_ = true;
        info->sessionCid_ = KLAuth::isLoggedIn() ? KLAuth::userCid().value_or(std::string()) : std::string();
        std::weak_ptr<KLHomeInfo> weak = info;
        info->authObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
            kAuthStateChangedNotification, nullptr, nullptr, [weak](const std::shared_ptr<NSNotification>&) {
                if (auto self = weak.lock()) self->sessionChanged();
            });
        info->sync();
    }
    return info;
}

// The request and the held information are checked separately, as they may belong to different
// users. If a request went out logged out ("") and "42" then logs in, its reply is forgotten,
// updating_ falls, and the information is dropped with an "update". If "42" merely gets a new
// token, both comparisons match and the refresh goes on.
void KLHomeInfo::sessionChanged() {
    const std::string cid = KLAuth::isLoggedIn() ? KLAuth::userCid().value_or(std::string()) : std::string();
    if (updating_ && requestCid_ != cid) {
        replies_.forget();
        updating_ = false;
    }
    if (cid == sessionCid_) return;
    sessionCid_ = cid;
    info_ = nullptr;
    hasWaitingOrder_ = false;
    emit(kHomeInfoUpdateEvent);
}

void KLHomeInfo::sync() {
    if (updating_) return;
    updating_ = true;
    ValueDictionary params;
    requestCid_ = KLAuth::isLoggedIn() ? KLAuth::userCid().value_or(std::string()) : std::string();
    if (KLAuth::isLoggedIn()) params.set("user_cid", requestCid_);
    std::weak_ptr<KLHomeInfo> weak = weakSelf<KLHomeInfo>();
    // A refresh for the user of an earlier session is forgotten.
    KLPhpClient::request("/User/getUserHomeInfo", params,
                         replies_.newestOnly([weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
                             if (auto self = weak.lock()) self->finish(error, reply);
                         }));
}

void KLHomeInfo::finish(const NSErrorPtr& error, const std::optional<Json>& reply) {
    bool failed = true;
    if (!error && reply) {
        // A reply without a code counts as a success here.
        if (ServerReply::code(*reply).value_or(0) == 0) {
            failed = false;
            const Json* info = platform::jsonMember(*reply, "info");
            // A successful reply without an "info" object clears the earlier information and still
            // counts as an update; the configuration manager then gets version 0.
            info_ = info && info->is_object() ? std::make_shared<const Json>(*info) : nullptr;
            ValueDictionary driver;
            if (info_) {
                for (const char* key : kHomeInfoDriverFields) {
                    if (platform::hasKey(*info_, key)) driver.set(key, Value::fromJson((*info_)[key]));
                }
                if (platform::hasKey(*info_, "driver_allVerified")) {
                    driver.set("allVerified", Value::fromJson((*info_)["driver_allVerified"]));
                }
            }
            // The user's record is the session's: a refresh without one (logged out) leaves it,
            // and one without driver fields has nothing for it.
            if (!driver.empty() && !requestCid_.empty() && KLAuth::isLoggedIn() && KLAuth::userCid() == requestCid_) {
                ValueDictionary merge;
                merge.set("driverinfo", driver);
                KLUser::currentUser()->refreshWithEntities(merge);
            }
            // updating_ is still true while this event and the "failed" one below go out, so a
            // sync() called from within a listener is dropped rather than starting a chain of
            // refreshes.
            emit(kHomeInfoUpdateEvent);
            updating_ = false;
            const std::int32_t version = info_ ? platform::intValue(*info_, "config_version") : 0;
            KLCommonConfigsManager::sharedInstance()->updateConfigsIfNecessaryCompareToServerVersion(version);
        } else {
            KLCommonConfigsManager::sharedInstance()->updateConfigsIfNecessaryCompareToServerVersion(0);
        }
    }
    // Every refresh that did not replace the information says so, with or without a message.
    if (failed) emit(kHomeInfoFailedEvent);
    updating_ = false;
}

Value KLHomeInfo::valueForKey(std::string_view key) const {
    if (!info_ || !platform::hasKey(*info_, key)) return Value();
    return Value::fromJson((*info_)[std::string(key)]);
}
