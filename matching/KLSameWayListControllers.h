#pragma once
// The lists of people who travel the same way as one of the passenger's own rides (my ride).
//
// KLSameWayRouteListController ("顺路车主"): drivers' routes matching my ride, each with the
// invitation line and the distances from my start and end; a row opens the driver's route page
// with my ride.
// KLSameWayPassengerListController ("顺路乘客"): other passengers' orders matching it, in the
// takeable look with the passenger-side status label, distances from my start and end; a row
// opens the order in the passenger role with my ride.
// KLSameWayDriverListController ("更多顺路车主"): recommended same-way drivers, one per section,
// with a greeting (friend request "打招呼并加为好友") or, for a friend, a chat.

#include <memory>
#include <optional>

#include "matching/KLOrderListController.h"
#include "matching/KLRouteListController.h"
#include "matching/KLSameWayDriverCell.h"
#include "shell/links/KLOrderEntry.h"
#include "shell/session/KLFriendManger.h"

class RideEntity;

class KLSameWayRouteListController : public KLRouteListController {
public:
    const std::shared_ptr<RideEntity>& lastRideEntity() const { return lastRideEntity_; }
    void setLastRideEntity(std::shared_ptr<RideEntity> ride) { lastRideEntity_ = std::move(ride); }

    std::shared_ptr<KLOrderListAdapter> dataAdapter() override;
    void viewDidLoad() override;
    void updateCellDistanceForIndex(const UITableViewCellRef& cell, const NSIndexPath& indexPath) override;

protected:
    std::string routeCellIdentifier() const override { return "route"; }
    bool showsInvitation() const override { return true; }
    std::optional<ValueDictionary> fromRide() const override;
    void configEnd(KLDriverRouteCell&, const std::optional<std::string>&) override {}

private:
    std::shared_ptr<RideEntity> lastRideEntity_;
};

class KLSameWayPassengerListController : public KLOrderListController {
public:
    const std::shared_ptr<RideEntity>& lastRideEntity() const { return lastRideEntity_; }
    void setLastRideEntity(std::shared_ptr<RideEntity> ride) { lastRideEntity_ = std::move(ride); }

    std::shared_ptr<KLOrderListAdapter> dataAdapter() override;
    void viewDidLoad() override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void updateCellDistanceForIndex(const UITableViewCellRef& cell, const NSIndexPath& indexPath) override;
    std::shared_ptr<KLOrderEntry> initialOrderDetailController(const std::shared_ptr<RideItemInfoEntity>& item) override;

private:
    std::shared_ptr<RideEntity> lastRideEntity_;
};

class KLSameWayDriverListController : public KLOrderListController,
                                      public KLSameWayDriverCellDelegate,
                                      public KLAddFriendOperationDelegate {
public:
    static constexpr CGFloat kDriverRowHeight = 130;
    static constexpr CGFloat kDriverHeaderHeight = 10;

    const std::shared_ptr<RideEntity>& lastRideEntity() const { return lastRideEntity_; }
    void setLastRideEntity(std::shared_ptr<RideEntity> ride) { lastRideEntity_ = std::move(ride); }
    const std::shared_ptr<KLFriendManger>& friendManager() const { return friendManager_; }

    std::shared_ptr<KLOrderListAdapter> dataAdapter() override;
    void viewDidLoad() override;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

    void requestFriend(const std::shared_ptr<KLSameWayDriverCell>& cell) override;
    void startChat(const std::shared_ptr<KLSameWayDriverCell>& cell) override;
    void addFriendResult(long result) override;

private:
    std::shared_ptr<RideEntity> lastRideEntity_;
    std::shared_ptr<KLFriendManger> friendManager_;
};
