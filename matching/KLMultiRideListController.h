#pragma once
// The driver's list of orders that can join the ride in progress as "1+1" ("拼车1+1订单"; route
// "onelist"; the trip screens hand it the ride). The ride's id goes with the request as
// "last_ride_id"; distances are measured to the ride's start and end, and an opened order
// gets the ride as its insert ride and the ride's start and end as its line. "规则说明" opens the
// operator's rules page. The ride is taken before the view loads: a later change does not
// reach the adapter.

#include <memory>
#include <optional>
#include <string>

#include "matching/KLOrderListController.h"
#include "shell/links/KLOrderEntry.h"

class RideEntity;

class KLMultiRideListController : public KLOrderListController {
public:
    const std::optional<std::string>& rideId() const { return rideId_; }
    void setRideId(std::optional<std::string> id) { rideId_ = std::move(id); }
    const std::shared_ptr<RideEntity>& rideItem() const { return rideItem_; }
    // Keeps a copy.
    void setRideItem(const std::shared_ptr<RideEntity>& ride);

    std::shared_ptr<KLOrderListAdapter> dataAdapter() override;
    void viewDidLoad() override;
    void multiRule();
    void reloadData() override;
    void updateCellDistanceForIndex(const UITableViewCellRef& cell, const NSIndexPath& indexPath) override;
    std::shared_ptr<KLOrderEntry> initialOrderDetailController(const std::shared_ptr<RideItemInfoEntity>& item) override;

private:
    std::optional<std::string> rideId_;
    std::shared_ptr<RideEntity> rideItem_;
};
