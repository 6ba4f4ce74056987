#pragma once
// The intercity orders (the "全部订单" page of the intercity route search): the orders of every
// open intercity ride, opened with the line of `rideEntity` when one is set.

#include <memory>
#include <optional>
#include <string>

#include "matching/KLOrderListController.h"
#include "shell/links/KLOrderEntry.h"

class RideEntity;

class KLInterCityRideListController : public KLOrderListController {
public:
    const std::shared_ptr<RideEntity>& rideEntity() const { return rideEntity_; }
    void setRideEntity(std::shared_ptr<RideEntity> ride) { rideEntity_ = std::move(ride); }
    const std::optional<std::string>& routeId() const { return routeId_; }
    void setRouteId(std::optional<std::string> id) { routeId_ = std::move(id); }

    std::shared_ptr<KLOrderListAdapter> dataAdapter() override;
    void viewDidLoad() override;
    std::shared_ptr<KLOrderEntry> initialOrderDetailController(const std::shared_ptr<RideItemInfoEntity>& item) override;

private:
    std::shared_ptr<RideEntity> rideEntity_;
    std::optional<std::string> routeId_;
};
