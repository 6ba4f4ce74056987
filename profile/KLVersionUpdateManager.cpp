#include "profile/KLVersionUpdateManager.h"

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Dispatch.h"

std::shared_ptr<KLVersionUpdateManager> KLVersionUpdateManager::sharedManager() {
    return platform::Singleton<KLVersionUpdateManager>::shared();
}

void KLVersionUpdateManager::checkVersion(std::function<void(const std::shared_ptr<Version>&)> callback) {
    if (!callback) return;
    dispatch_async(dispatch_get_main_queue(), [callback = std::move(callback), answer = answer_] { callback(answer); });
}
