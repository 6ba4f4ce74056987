#pragma once
// The driver's page for one published route while orders are searched for it ("行程发布中"):
// the route's header, an optional collapsible row with the route's comment and voice note,
// the orders fitting the route ("/BookingDriver/getRideListByRoute") with their distances from
// the route's ends, and under them a button to a broader list ("全部城际订单" for an intercity
// route, "全部周边游订单" for tourism, else "查看附近订单" — the hall's nearby page). "取消"
// cancels the search after a confirmation, then the page pops; the back arrow returns to the
// root of the stack.
//
// Opened with routeId and type (7 intercity, 21 tourism, other values same city) set before
// it is shown; the adapter is made once from them. A cancel confirmed before the first good
// refresh sends routeId (there is no route record yet).

#include <memory>
#include <string>

#include "matching/KLOrderListController.h"
#include "shell/links/KLOrderEntry.h"
#include "ui/KLAlertView.h"

class BasicRouteEntity;
class KLDriverRoutePublishingHeaderView;
class KLInitiatorView;

class KLRouteSearchingListController : public KLOrderListController, public KLAlertDelegate {
public:
    static constexpr CGFloat kFooterHeight = 120;
    static constexpr CGFloat kCollapsedRowHeight = 21;
    static constexpr long kInitiatorTag = 100;

    const std::string& routeId() const { return routeId_; }
    void setRouteId(std::string value) { routeId_ = std::move(value); }

    // The title of the broader list's button for the page's type.
    std::string nearbyButtonTitle() const;
    const std::shared_ptr<BasicRouteEntity>& route() const { return route_; }
    bool hasInitiator() const { return hasInitiator_; }
    bool isShowingMessage() const { return showingMessage_; }

    std::shared_ptr<KLOrderListAdapter> dataAdapter() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // Takes the route of the reply, rebuilds the header and the footer, then redraws.
    void refreshSucceeded() override;
    void reloadData() override;
    void updateCellDistanceForIndex(const UITableViewCellRef& cell, const NSIndexPath& indexPath) override;
    std::shared_ptr<KLOrderEntry> initialOrderDetailController(const std::shared_ptr<RideItemInfoEntity>& item) override;

    std::shared_ptr<KLDriverRoutePublishingHeaderView> headerView();
    UIViewRef footerView();
    std::shared_ptr<KLInitiatorView> initiatorView();
    // Pops to the root of the stack.
    void goBack() override;
    void viewNearby();
    void cancelRoute();
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;
    // Expands or collapses the initiator row.
    void toggleMessage();

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    bool isInitiatorSection(NSInteger section) const { return hasInitiator_ && section == 0; }
    // The order rows' index path in the base's terms (section 0).
    NSIndexPath orderPath(const NSIndexPath& indexPath) const;
    void configInitiator();

    std::string routeId_;
    std::shared_ptr<BasicRouteEntity> route_;
    std::shared_ptr<KLDriverRoutePublishingHeaderView> header_;
    std::shared_ptr<KLInitiatorView> initiator_;
    bool hasInitiator_ = false;
    bool showingMessage_ = true;
};
