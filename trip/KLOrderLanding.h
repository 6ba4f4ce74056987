#pragma once
// What the order entry shows until the order screens of every status exist: the ride loaded
// from "/BookingDriver/getRideOrderDetail" ("ride_id", "user_cid") as four lines, its start,
// its end, its planned time and its status. A booking lands here. Reloaded whenever
// "Notification_setNeedsUpdate" is posted while the view lives.

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class RideEntity;
class UILabel;

inline constexpr const char* kRideOrderDetailPath = "/BookingDriver/getRideOrderDetail";

class KLOrderLanding : public UIView {
public:
    ~KLOrderLanding() override;
    // Fills the width of the host, below its top.
    static std::shared_ptr<KLOrderLanding> landingIn(const UIViewRef& host, const std::string& rideId);

    void reload();
    void showRide(const std::shared_ptr<RideEntity>& ride);
    const std::shared_ptr<RideEntity>& ride() const { return ride_; }
    const std::shared_ptr<UILabel>& startLabel() const { return lines_[0]; }
    const std::shared_ptr<UILabel>& endLabel() const { return lines_[1]; }
    const std::shared_ptr<UILabel>& timeLabel() const { return lines_[2]; }
    const std::shared_ptr<UILabel>& statusLabel() const { return lines_[3]; }

private:
    std::string rideId_;
    std::shared_ptr<RideEntity> ride_;
    std::shared_ptr<UILabel> lines_[4];
    std::shared_ptr<NSObject> observer_;
};
