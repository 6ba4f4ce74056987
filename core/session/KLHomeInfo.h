#pragma once
// The home information of the current user: the "info" object of "/User/getUserHomeInfo"
// (pending order counts, advertisements, the driver's certification and account state, the
// server configuration's version...). One shared emitter: "update" after a refresh that
// replaced the information, "failed" after every refresh that did not (a transport error, a
// non-zero code with or without "message"), so that a pull-to-refresh always ends. A refresh
// asked for a logged-in user also merges the driver's certification fields into that user's
// record (one asked while logged out merges nothing: no record is kept without a session), and
// every successful one hands the configuration version to the configuration manager. Nothing
// is stored here.
//
// A change of session ("AUTH_STATE_CHANGED") drops the information (every key nil,
// hasWaitingOrder NO) and emits "update", so that no screen reads the previous user's
// certification or orders; a refresh in flight for another user than the new one is
// forgotten: its reply changes nothing and the next sync starts at once. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "core/api/NewestReply.h"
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
    void sessionChanged();

    std::shared_ptr<const Json> info_;
    bool updating_ = false;
    bool hasWaitingOrder_ = false;
    bool started_ = false;
    // The cid the refresh in flight asked for ("" logged out); its reply is forgotten at a
    // change of session.
    std::string requestCid_;
    // The user the session belonged to at the last change: a session kept again for the same
    // user (a new token, the same login) leaves what was read.
    std::string sessionCid_;
    NewestReply replies_;
    std::shared_ptr<NSObject> authObserver_;
};
