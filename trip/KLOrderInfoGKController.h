#pragma once
// The entry to an order's detail: the ride's id and the role the user sees it in (1 passenger,
// 2 driver), the kind of list the driver came from (sent with a grab), the driver's ride the
// order may join, the viewer's own ride (a passenger looking at someone else's order) and a
// line drawn beside the order on its map. "Notification_setNeedsUpdate" (a voice note was
// attached, a ride became 1+1) reloads the order.
// Later work fills the screen; what other screens and the router rely on is here.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/Value.h"
#include "trip/KLOrderInfoBaseController.h"

class MapLineEntity;

inline constexpr const char* kNotificationSetNeedsUpdate = "Notification_setNeedsUpdate";

class KLOrderInfoGKController : public KLOrderInfoBaseController {
public:
    std::string orderRideId() const override { return rid_; }
    const std::string& rid() const { return rid_; }
    void setRid(std::string value) { rid_ = std::move(value); }
    long role() const { return role_; }
    void setRole(long value) { role_ = value; }
    long fromType() const { return fromType_; }
    void setFromType(long value) { fromType_ = value; }
    const std::string& insert() const { return insert_; }
    void setInsert(std::string value) { insert_ = std::move(value); }
    // The viewer's own ride as a dictionary, or nullopt.
    const std::optional<ValueDictionary>& fromRide() const { return fromRide_; }
    void setFromRide(std::optional<ValueDictionary> ride) { fromRide_ = std::move(ride); }
    const std::shared_ptr<MapLineEntity>& accessoryLine() const { return accessoryLine_; }
    void setAccessoryLine(std::shared_ptr<MapLineEntity> line) { accessoryLine_ = std::move(line); }

    void init() override;
    ~KLOrderInfoGKController() override;

    void viewDidLoad() override;

private:
    std::string rid_;
    long role_ = 1;
    long fromType_ = 0;
    std::string insert_;
    std::optional<ValueDictionary> fromRide_;
    std::shared_ptr<MapLineEntity> accessoryLine_;
    std::shared_ptr<NSObject> updateObserver_;
};
