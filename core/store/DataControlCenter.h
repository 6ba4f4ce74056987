#pragma once
// The dispatcher of the data-control layer. A caller posts DATA_CONTROL_SEN_NOTIFICATION with
// a request descriptor; the dispatcher answers from the request cache, from the server, or
// both, and posts the same descriptor back under the descriptor's own notification name.
//
// Cache-first requests read the cache on a background thread of their own; the server step
// and every notification to the caller run on the main thread; a reply is stored on another
// background thread. A cache that cannot be read or written is logged and the request goes on
// as if nothing was cached.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"

class DataControlRender;
class NSNotification;

inline constexpr const char* DATA_CONTROL_SEN_NOTIFICATION = "DATA_CONTROL_SEN_NOTIFICATION";
inline constexpr const char* DATA_CONTROL_REC_NOTIFICATION = "DATA_CONTROL_REC_NOTIFICATION";

class DataControlCenter : public NSObject {
public:
    // The one dispatcher, made by the first call with that database name.
    static std::shared_ptr<DataControlCenter> sharedConstantWithDBName(const std::string& dbName);
    // Keeps the name, checks the request cache's version and starts observing both
    // notifications.
    std::shared_ptr<DataControlCenter> initWithDBName(const std::string& dbName);

    void responseSendNotification(std::shared_ptr<NSNotification> notification);
    void responseReceiveNotification(std::shared_ptr<NSNotification> notification);

    // The server step (main thread).
    void requestRemoteDataService(std::shared_ptr<DataControlRender> render);
    // The cache step of a cache-first request (background thread).
    void requestLocalCacheService(std::shared_ptr<DataControlRender> render);
    // Stores a successful reply (background thread).
    void updateRequestedRemoteData(std::shared_ptr<DataControlRender> render);
    // Posts the descriptor under its notification name, when it has one.
    void postNotificationToView(std::shared_ptr<DataControlRender> render);

    const std::string& dbName() const { return dbName_; }

private:
    std::string dbName_;
};
