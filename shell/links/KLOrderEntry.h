#pragma once
// The one way into an order's detail, as the features that open an order see it: the entry
// screen's context, set before it is pushed (KLLinks::orderEntry makes one). The entry itself
// is the trip's KLOrderInfoGKController.

#include <memory>
#include <string>

#include "platform/foundation/values/Json.h"

class MapLineEntity;

// Posted when the order on screen should be loaded again (a payment went through, an invitation
// was answered).
inline constexpr const char* kOrderNeedsUpdateNotification = "Notification_setNeedsUpdate";

class KLOrderEntry {
public:
    virtual ~KLOrderEntry() = default;

    virtual const std::string& rid() const = 0;
    virtual void setRid(std::string value) = 0;
    // 1 passenger, 2 driver, 0 when not set.
    virtual long role() const = 0;
    virtual void setRole(long value) = 0;
    // The list or push the order is opened from.
    virtual long fromType() const = 0;
    virtual void setFromType(long value) = 0;
    // The driver's running ride the order might join as a second pick-up.
    virtual const std::string& insert() const = 0;
    virtual void setInsert(std::string value) = 0;
    // The viewer's own ride and line.
    virtual const Json& fromRide() const = 0;
    virtual void setFromRide(const Json& ride) = 0;
    virtual const std::shared_ptr<MapLineEntity>& accessoryLine() const = 0;
    virtual void setAccessoryLine(std::shared_ptr<MapLineEntity> line) = 0;
};
