/*
 * Fetches the newest version from the server and passes it to a callback, with a null version
 * standing for every kind of failure handled here. The shared manager also remembers whether the
 * last answered check found the app up to date.
 */
#include "profile/KLVersionUpdateManager.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "platform/foundation/base/Singleton.h"
#include "profile/Version.h"

std::shared_ptr<KLVersionUpdateManager> KLVersionUpdateManager::sharedManager() {
    return platform::Singleton<KLVersionUpdateManager>::shared();
}

void KLVersionUpdateManager::checkVersion(Callback callback) {
    std::weak_ptr<KLVersionUpdateManager> weak = weakSelf<KLVersionUpdateManager>();
    KLPhpClient::request("/Common/getVersion", ValueDictionary{},
                         [weak, callback = std::move(callback)](const NSErrorPtr& error, const std::optional<Json>& reply) {
                             std::shared_ptr<Version> version;
                             // The default of -1 makes a reply without a "code" count as a
                             // refusal, not as a success.
                             if (!error && reply && reply->is_object() && reply->value("code", -1) == 0)
                                 version = Version::versionWithReply(*reply);
                             // Written before the callback runs, so the callback can already read
                             // it. A failed check sets it back to false. The callback is called
                             // even if the manager is gone.
                             if (auto self = weak.lock()) self->hasChecked_ = version && version->isLastVersion();
                             if (callback) callback(version);
                         });
}
