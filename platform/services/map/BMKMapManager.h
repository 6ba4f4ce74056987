#pragma once
// The map SDK's start: the app's key for the service. Any non-empty key starts it (the
// stand-in checks no key with anyone); the general delegate hears the permission on a later
// turn (0: granted).

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"

class BMKGeneralDelegate {
public:
    virtual ~BMKGeneralDelegate() = default;
    virtual void onGetNetworkState(int error) { (void)error; }
    virtual void onGetPermissionState(int error) { (void)error; }
};

class BMKMapManager : public NSObject {
public:
    bool start(const std::string& key, const std::shared_ptr<BMKGeneralDelegate>& generalDelegate);
    // The key the SDK was last started with in this run (empty: never).
    static std::string startedKey();
};
