/*
 * Asks the server for its version data and keeps the answer in the shared manager, with a dispatch
 * group counting the requests still open. A check enters the group before it is sent, and both
 * reply handlers leave it as their last step, so work queued through afterCheck sees the finished
 * state.
 */
#include "core/store/KLVersionUpdateManager.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/api/RequestUtils.h"
#include "core/util/Version.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Dispatch.h"

std::shared_ptr<KLVersionUpdateManager> KLVersionUpdateManager::sharedManager() {
    return platform::Singleton<KLVersionUpdateManager>::shared();
}

void KLVersionUpdateManager::checkVersion(Callback callback) {
    ValueDictionary params;
    params.set("actid", RequestUtils::getActId());
    params.set("mobiletype", RequestUtils::getMobileType());
    params.set("version", RequestUtils::getVersion());
    // The handlers hold the manager weakly but the group strongly, so the group is still left when
    // the manager is gone.
    std::weak_ptr<KLVersionUpdateManager> weak = weakSelf<KLVersionUpdateManager>();
    // The launch's callback runs before the group is left: an update dialog it presents is on
    // screen before a waiter asks the flag.
    auto checks = checkGroup();
    // Needs exactly one leave in whichever handler runs; a missing one would hold back the
    // afterCheck blocks for good.
    dispatch_group_enter(checks);
    KLPhpClient::request(
        "/Common/getVersion", params,
        [weak, callback, checks](const NSErrorPtr&, const std::optional<Json>& reply) {
            std::shared_ptr<Version> version;
            if (reply && reply->is_object()) {
                Json fields = Json::object();
                for (const char* key : {"version", "minversion", "description", "download", "size"}) {
                    if (auto it = reply->find(key); it != reply->end()) fields[key] = *it;
                }
                version = Version::fromDictionary(fields);
            }
            if (auto self = weak.lock()) {
                // A reply that is no object leaves version null: the stored version stays as it
                // was, while the flag below turns false.
                if (version) self->currentVersion_ = version;
                self->hasChecked_ = version && version->isLastVersion();
            }
            if (callback) callback(version);
            dispatch_group_leave(checks);
        },
        [weak, callback, checks](const NSErrorPtr&, const std::optional<Json>&) {
            if (auto self = weak.lock()) self->hasChecked_ = false;
            if (callback) callback(nullptr);
            dispatch_group_leave(checks);
        });
}

void KLVersionUpdateManager::afterCheck(std::function<void()> then) {
    if (then) dispatch_group_notify(checkGroup(), dispatch_get_main_queue(), std::move(then));
}

const std::shared_ptr<DispatchGroup>& KLVersionUpdateManager::checkGroup() {
    if (!checks_) checks_ = dispatch_group_create();
    return checks_;
}
