#pragma once
// One ordered record of what the app asked of the outside services' stand-ins (push, the two
// analytics services, the sharing and payment SDKs): "push" "setup", "analytics" "start",
// "wechat" "registerApp"... Each stand-in writes its calls here as they happen, so a test can
// read the order in which the app started them across services. Main thread or not, in order;
// the newest kRecentRecordKept calls are kept (RecentRecord.h).

#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"

namespace platform {

struct ServiceCall {
    std::string service;
    std::string call;
    std::string detail;  // never a secret: the stand-ins leave keys out
    friend bool operator==(const ServiceCall&, const ServiceCall&) = default;
};

class ServiceJournal : public NSObject {
public:
    static std::shared_ptr<ServiceJournal> shared();

    void record(std::string service, std::string call, std::string detail = {});
    std::vector<ServiceCall> calls() const;
    // "service.call" of each call, in order (for short expectations).
    std::vector<std::string> names() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<ServiceCall> calls_;
};

}  // namespace platform
