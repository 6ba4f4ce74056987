#include "platform/services/system/OpenURLRecorder.h"

#include <mutex>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NSURL.h"

namespace platform {

namespace {

struct Opened : NSObject {
    std::mutex mutex;
    std::vector<std::string> urls;
};

}  // namespace

bool OpenURLRecorder::openURL(const std::shared_ptr<NSURL>& url) {
    if (!url) return false;
    auto opened = Singleton<Opened>::shared();
    std::lock_guard lock(opened->mutex);
    opened->urls.push_back(url->absoluteString());
    return true;
}

std::vector<std::string> OpenURLRecorder::openedURLs() {
    auto opened = Singleton<Opened>::shared();
    std::lock_guard lock(opened->mutex);
    return opened->urls;
}

void OpenURLRecorder::reset() {
    Singleton<Opened>::reset();
}

}  // namespace platform
