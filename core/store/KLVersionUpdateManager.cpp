#include "core/store/KLVersionUpdateManager.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/api/RequestUtils.h"
#include "core/util/Version.h"
#include "platform/foundation/base/Singleton.h"

std::shared_ptr<KLVersionUpdateManager> KLVersionUpdateManager::sharedManager() {
    return platform::Singleton<KLVersionUpdateManager>::shared();
}

void KLVersionUpdateManager::checkVersion(Callback callback) {
    ValueDictionary params;
    params.set("actid", RequestUtils::getActId());
    params.set("mobiletype", RequestUtils::getMobileType());
    params.set("version", RequestUtils::getVersion());
    std::weak_ptr<KLVersionUpdateManager> weak = weakSelf<KLVersionUpdateManager>();
    ++checking_;
    KLPhpClient::request(
        "/Common/getVersion", params,
        [weak, callback](const NSErrorPtr&, const std::optional<Json>& reply) {
            std::shared_ptr<Version> version;
            if (reply && reply->is_object()) {
                Json fields = Json::object();
                for (const char* key : {"version", "minversion", "description", "download", "size"}) {
                    if (auto it = reply->find(key); it != reply->end()) fields[key] = *it;
                }
                version = Version::fromDictionary(fields);
            }
            if (auto self = weak.lock()) {
                if (version) self->currentVersion_ = version;
                self->hasChecked_ = version && version->isLastVersion();
            }
            if (callback) callback(version);
            if (auto self = weak.lock()) self->settle();
        },
        [weak, callback](const NSErrorPtr&, const std::optional<Json>&) {
            if (auto self = weak.lock()) self->hasChecked_ = false;
            if (callback) callback(nullptr);
            if (auto self = weak.lock()) self->settle();
        });
}

void KLVersionUpdateManager::afterCheck(std::function<void()> then) {
    if (!then) return;
    if (checking_ == 0) {
        then();
        return;
    }
    waiting_.push_back(std::move(then));
}

// The launch's callback runs first: an update dialog it presents is on screen before a waiter
// asks the flag.
void KLVersionUpdateManager::settle() {
    if (checking_ > 0) --checking_;
    if (checking_ > 0) return;
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& then : waiting) then();
}
