#pragma once
// The home information of the current user: the "info" object of "/User/getUserHomeInfo"
// (pending order counts, advertisements, the driver's certification and account state, the
// server configuration's version...). One shared emitter: "update" after a refresh that
// replaced the information, "failed" after a failed one that carried a message. A refresh
// also merges the driver's certification fields into the current user and hands the
// configuration version to the configuration manager. Nothing is stored; logout keeps the
// last information. Main thread only.

#include <memory>
#include <optional>

#include "core/store/EventEmitter.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"

inline constexpr const char* kHomeInfoUpdateEvent = "update";
inline constexpr const char* kHomeInfoFailedEvent = "failed";

class KLHomeInfo : public EventEmitter {
public:
    // Made on first use; making it starts a refresh.
    static std::shared_ptr<KLHomeInfo> sharedInfo();

    // Starts a refresh unless one is in flight (then the call is dropped).
    void sync();
    bool isUpdating() const { return updating_; }

    // One value of the last information: nil without information, for an absent key, a null
    // or an empty text.
    Value valueForKey(std::string_view key) const override;
    // The last information, or nullptr.
    const Json* info() const { return info_.get(); }

    // Set by the passenger home: its most urgent pending order still waits for a driver.
    bool hasWaitingOrder() const { return hasWaitingOrder_; }
    void setHasWaitingOrder(bool waiting) { hasWaitingOrder_ = waiting; }

private:
    void finish(const NSErrorPtr& error, const std::optional<Json>& reply);

    std::shared_ptr<const Json> info_;
    bool updating_ = false;
    bool hasWaitingOrder_ = false;
    bool started_ = false;
};
