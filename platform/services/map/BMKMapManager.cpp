/*
 * Stores the key in a shared state object that startedKey reads back, and posts a permission
 * result of 0 to the delegate, held weakly until then; an empty key returns false and leaves the
 * earlier key in place.
 */
#include "platform/services/map/BMKMapManager.h"

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Dispatch.h"

namespace {
struct MapManagerState : NSObject {
    std::string key;
};
}  // namespace

bool BMKMapManager::start(const std::string& key, const std::shared_ptr<BMKGeneralDelegate>& generalDelegate) {
    if (key.empty()) return false;
    platform::Singleton<MapManagerState>::shared()->key = key;
    if (generalDelegate) {
        std::weak_ptr<BMKGeneralDelegate> weak = generalDelegate;
        dispatch_async(dispatch_get_main_queue(), [weak] {
            if (auto d = weak.lock()) d->onGetPermissionState(0);
        });
    }
    return true;
}

std::string BMKMapManager::startedKey() { return platform::Singleton<MapManagerState>::shared()->key; }
