/*
 * Keeps the last home reply in memory and spreads parts of it. sharedInfo() starts the first
 * sync(), which raises updating_ and sends the request. The reply comes back to finish(), which on
 * success replaces info_, gives the driver's fields to the current user, emits the event, lowers
 * updating_ and passes the configuration version on. Between replies valueForKey() reads whatever
 * info_ holds.
 */
#include "home/KLHomeInfo.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/store/KLCommonConfigsManager.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/values/JsonValue.h"
#include "shell/session/KLAuth.h"
#include "shell/session/KLUser.h"

namespace {

// The driver fields of the information that the user's "driverinfo" takes, under their keys.
constexpr const char* kHomeInfoDriverFields[] = {"carPhotoInfos", "driverLicensePhotoInfo", "licensePhotoInfo",
                                                 "carPhotoInfo", "driver_info_state"};

}  // namespace

std::shared_ptr<KLHomeInfo> KLHomeInfo::sharedInfo() {
    auto info = platform::Singleton<KLHomeInfo>::shared();
    if (!info->started_) {
        // Set before sync(), so that a call of sharedInfo() from inside it does not start another
        // refresh.
        info->started_ = true;
        info->sync();
    }
    return info;
}

void KLHomeInfo::sync() {
    if (updating_) return;
    updating_ = true;
    ValueDictionary params;
    if (KLAuth::isLoggedIn()) params.set("user_cid", KLAuth::userCid().value_or(std::string()));
    std::weak_ptr<KLHomeInfo> weak = weakSelf<KLHomeInfo>();
    KLPhpClient::request("/User/getUserHomeInfo", params, [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
        if (auto self = weak.lock()) self->finish(error, reply);
    });
}

void KLHomeInfo::finish(const NSErrorPtr& error, const std::optional<Json>& reply) {
    std::optional<std::string> message;
    if (error) {
        message = error->localizedDescription();
    } else if (reply) {
        // A reply without a code counts as a success here.
        if (ServerReply::code(*reply).value_or(0) == 0) {
            const Json* info = platform::jsonMember(*reply, "info");
            // A missing or non-object "info" clears the old information instead of keeping it;
            // pointers taken earlier from info() end here.
            info_ = info && info->is_object() ? std::make_shared<const Json>(*info) : nullptr;
            ValueDictionary driver;
            if (info_) {
                for (const char* key : kHomeInfoDriverFields) {
                    // Absent keys stay out of the merge. The check must come first, as the const
                    // operator[] may not be given a missing key.
                    if (platform::hasKey(*info_, key)) driver.set(key, Value::fromJson((*info_)[key]));
                }
                if (platform::hasKey(*info_, "driver_allVerified")) {
                    driver.set("allVerified", Value::fromJson((*info_)["driver_allVerified"]));
                }
            }
            ValueDictionary merge;
            merge.set("driverinfo", driver);
            KLUser::currentUser()->refreshWithEntities(merge);
            // updating_ is still true while emit runs, so a sync() called during it is dropped.
            emit(kHomeInfoUpdateEvent);
            updating_ = false;
            const std::int32_t version = info_ ? platform::intValue(*info_, "config_version") : 0;
            KLCommonConfigsManager::sharedInstance()->updateConfigsIfNecessaryCompareToServerVersion(version);
        } else {
            if (platform::hasKey(*reply, "message")) message = ServerReply::message(*reply);
            // A refusal hands on version 0 too, whereas an error leaves the configuration manager
            // alone.
            KLCommonConfigsManager::sharedInstance()->updateConfigsIfNecessaryCompareToServerVersion(0);
        }
    }
    if (message) emit(kHomeInfoFailedEvent);
    updating_ = false;
}

Value KLHomeInfo::valueForKey(std::string_view key) const {
    if (!info_ || !platform::hasKey(*info_, key)) return Value();
    return Value::fromJson((*info_)[std::string(key)]);
}
