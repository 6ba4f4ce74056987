#pragma once
// The screen behind every paged list of orders and routes: a refreshable table whose rows come
// from an adapter (KLOrderListAdapter.h). It loads the first page on its first appearance
// (with a spinner until that load ends), reloads on a pull-down, loads the next page at the
// end of the table, shows each order's distances from the driver's reference points, shows an
// empty-list view with the adapter's tip (on the nearby list a link to the certification for a
// driver who is not certified), and opens a tapped order in the driver role.
//
// The list type, set by the screen's maker or its subclass: 1 to work, 2 from work, 3 nearby,
// 5 followed, 6 joinable as 1+1, 7 intercity, 10 same-way, 21 scene, 0 the passenger's nearby
// lists. It picks the plain screen's adapter (3 the nearby one, else the base one of that
// type), the page name "OrderList_%d", the push count cleared after a refresh (1, 2), the
// reference points of the distances and the from-type of the opened order.
//
// Subclasses swap the adapter (dataAdapter), the cell, the distances or the opened screen.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "shell/links/KLOrderEntry.h"
#include "ui/screens/KLRefreshTableController.h"

class KLActivityIndicatorView;
class KLBookOrderWatermarkView;
class KLOrderListAdapter;
class MapPointEntity;
class UILabel;
class RideItemInfoEntity;

class KLOrderListController : public KLRefreshTableController {
public:
    static constexpr const char* kOrderCellIdentifier = "Order";
    static constexpr CGFloat kShortRowHeight = 134;
    static constexpr CGFloat kTallRowHeight = 161;

    std::int64_t type() const { return type_; }
    void setType(std::int64_t type) { type_ = type; }

    // The adapter, made on the first call.
    virtual std::shared_ptr<KLOrderListAdapter> dataAdapter();
    const std::shared_ptr<KLBookOrderWatermarkView>& emptyView() const { return empty_; }
    const std::shared_ptr<KLActivityIndicatorView>& firstLoading() const { return firstLoading_; }
    // The item of a row parsed, or nullptr (no such row, or not an order).
    std::shared_ptr<RideItemInfoEntity> rideItemAtRow(NSInteger row);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void scrollToTop();

    void startRefreshing() override;
    // A reload's good reply: the push counts of the commute lists cleared, the table redrawn.
    virtual void refreshSucceeded();
    void startLoading() override;
    // The base's end of the animation; the first-load spinner goes for good.
    void stopRefreshing();

    // Redraws the table and shows or hides the empty view.
    virtual void reloadData();
    virtual void updateCellDistanceForIndex(const UITableViewCellRef& cell, const NSIndexPath& indexPath);
    // The order entry to push for an item.
    virtual std::shared_ptr<KLOrderEntry> initialOrderDetailController(const std::shared_ptr<RideItemInfoEntity>& item);
    void gotoVerifyDriver();
    // 0 not certified; certified: 2 when the account is not normal, -1 when the licence may be
    // replaced, else 0.
    std::int64_t driverAuthStats();

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewEstimatedHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                                     const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

protected:
    void setAdapter(std::shared_ptr<KLOrderListAdapter> adapter) { adapter_ = std::move(adapter); }
    const std::shared_ptr<KLOrderListAdapter>& adapter() const { return adapter_; }
    std::string pageName() const;
    // Shows the "%.1fkm" distance between two points on the label; nothing without both.
    static void showDistanceBetween(const std::shared_ptr<UILabel>& label, const std::shared_ptr<MapPointEntity>& from,
                                    const std::shared_ptr<MapPointEntity>& to);
    // The height rule: 161 with a price text, else 134 for a "new" item, else 161.
    static CGFloat rowHeightOf(const Json* item);

private:
    std::shared_ptr<KLOrderListAdapter> adapter_;
    std::shared_ptr<KLBookOrderWatermarkView> empty_;
    std::shared_ptr<KLActivityIndicatorView> firstLoading_;
    std::int64_t type_ = 0;
    bool observingStatusBar_ = false;
};
