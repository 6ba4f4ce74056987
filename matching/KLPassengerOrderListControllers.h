#pragma once
// The order lists of the passenger-facing pages.
//
// KLScenePassengerOrderListController, the tourist scene's "乘客" tab: the scene's orders, each
// cell told it is in a scene list (a passenger sees "待抢单" or "可加入" in the price place and
// the driver's name and car); rows 161 high for a taken order with a driver, else 134; an
// opened order is shown in the screen's role.
//
// KLNearbyPassengerOrderListController, the nearby page's "乘客" tab: other passengers' orders
// nearby, always in the takeable look, with the passenger-side status label, the driver line of
// a taken order; rows 134 for a new order, else 161; opened in the passenger role.

#include <cstdint>
#include <memory>

#include "matching/KLOrderListController.h"
#include "shell/links/KLOrderEntry.h"

class SceneEntity;

class KLScenePassengerOrderListController : public KLOrderListController {
public:
    std::int64_t role() const { return role_; }
    void setRole(std::int64_t role) { role_ = role; }

    std::shared_ptr<KLOrderListAdapter> dataAdapter() override;
    void viewDidLoad() override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::shared_ptr<KLOrderEntry> initialOrderDetailController(const std::shared_ptr<RideItemInfoEntity>& item) override;

private:
    std::int64_t role_ = 1;
};

class KLNearbyPassengerOrderListController : public KLOrderListController {
public:
    std::shared_ptr<KLOrderListAdapter> dataAdapter() override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::shared_ptr<KLOrderEntry> initialOrderDetailController(const std::shared_ptr<RideItemInfoEntity>& item) override;
};
