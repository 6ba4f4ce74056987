#pragma once
// The driver's bar under the map of his own taken or paid order (80 points): the order state
// panel in the driver role, whose "再接一单" opens the 1+1 list for this ride and whose
// "切换订单" opens the other order of the 1+1 pair in place of this one. The panel's badge is
// refreshed each time the bar comes on screen.
//
// Switching reads "multi_ride" "ride_id1" and "ride_id2" as 64-bit decimal text: the target is
// ride_id2 when this order is ride_id1, else ride_id1. The new entry (no role: it knows the
// driver from the order) replaces the top screen, so going back skips the order left.

#include <memory>
#include <string>

#include "platform/foundation/values/Json.h"
#include "ui/screens/KLBaseController.h"

class KLOrderStateViewWithMap;

class KLDriverRidingActionController : public KLBaseController {
public:
    KLDriverRidingActionController();

    const Json& rideInfo() const { return *rideInfo_; }
    void setRideInfo(const Json& ride) { rideInfo_ = std::make_shared<Json>(ride); }
    const std::shared_ptr<KLOrderStateViewWithMap>& stateView() const { return stateView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewAnother();
    void switchOrder();

    // The id of the other order of the pair ("" without "multi_ride").
    static std::string switchTarget(const Json& ride);

private:
    std::shared_ptr<Json> rideInfo_;
    std::shared_ptr<KLOrderStateViewWithMap> stateView_;
};
