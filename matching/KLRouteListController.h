#pragma once
// The lists of drivers' routes a passenger browses: each row is a route cell with the start's
// distance from the user (when located) and the end's business area, and opens the driver's
// route page. KLSceneDriverRouteListController is the tourist scene's "车主" tab (reuse
// identifier "route"; a business area only when there is one); KLNearbyDriverRouteListController
// the nearby page's "车主" tab (identifier "KLDriverRouteCell", the business area always handed
// on, the invitation line shown).

#include <memory>
#include <optional>
#include <string>

#include "matching/KLOrderListController.h"

class KLDriverRouteCell;

class KLRouteListController : public KLOrderListController {
public:
    void viewDidLoad() override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void updateCellDistanceForIndex(const UITableViewCellRef& cell, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

protected:
    virtual std::string routeCellIdentifier() const = 0;
    // Whether the rows show the invitation line (the user has a ride of her own).
    virtual bool showsInvitation() const { return false; }
    // The user's own ride handed to the route page, or nullopt.
    virtual std::optional<ValueDictionary> fromRide() const { return std::nullopt; }
    // The end's business area ("route_info"."end_point"."business"; nullopt when absent).
    virtual void configEnd(KLDriverRouteCell& cell, const std::optional<std::string>& business) = 0;
    virtual void didConfigure(KLDriverRouteCell& cell) { (void)cell; }
};

class KLSceneDriverRouteListController : public KLRouteListController {
public:
    std::shared_ptr<KLOrderListAdapter> dataAdapter() override;
    void viewDidLoad() override;

protected:
    std::string routeCellIdentifier() const override { return "route"; }
    void configEnd(KLDriverRouteCell& cell, const std::optional<std::string>& business) override;
};

class KLNearbyDriverRouteListController : public KLRouteListController {
public:
    std::shared_ptr<KLOrderListAdapter> dataAdapter() override;

protected:
    std::string routeCellIdentifier() const override { return "KLDriverRouteCell"; }
    void configEnd(KLDriverRouteCell& cell, const std::optional<std::string>& business) override;
    void didConfigure(KLDriverRouteCell& cell) override;
};
