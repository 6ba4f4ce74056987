#include "social/KLPostUtil.h"

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Singleton.h"

namespace {
struct KLPostUtilState : NSObject {
    int checks = 0;
};
}  // namespace

void KLPostUtil::checkAndSendAllCachedPostWithSuccess(std::function<void()> success, std::function<void()>) {
    ++platform::Singleton<KLPostUtilState>::shared()->checks;
    if (success) success();  // nothing cached: all sent
}

int KLPostUtil::checkCount() { return platform::Singleton<KLPostUtilState>::shared()->checks; }
