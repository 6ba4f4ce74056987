#pragma once
// The driver's taken orders, one segment of "我的订单": listType 0 those in progress
// ("in_pregress", the server's spelling), any other value the finished ones ("history"), paged 20
// at a time from "V3/BookingDriver/getRideOrderList" newest first. Rows use the 111-point trip
// cell seen by the driver, measured once from a kept cell. A tap opens the order.
//
// Paging: _page is the page last asked for. A load-more asks for _page + 1 and _page takes that
// value only once the page arrived, so a failed load-more is asked for again next time. Each
// reply lands as the page it asked for: a refresh drops the replies asked before it (whichever
// lands first), and a page asked twice lands once.
//
// Removal (finished orders only): a left swipe offers delete; "是否进行删除？" asks; "确定" sends
// "/BookingDriver/hideBookingRide" for the order's id, kept when the swipe was committed, and
// the reply removes the order with that id, wherever a reload has put it meanwhile. A refused
// removal is silent and leaves the row.
//
// A first page that fails while no rows are shown leaves the failure's mark with "重新加载"
// (TripListFailureMark.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/PagedReplies.h"
#include "trip/lists/TripListFailureMark.h"
#include "ui/CustomTableViewController.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class BookingRideList;
class KLMyTripCell;
class RideItemInfoEntity;

class KLBookMyOrderListViewController : public KLBaseController, public CustomTableViewControllerDelegate, public KLAlertDelegate {
public:
    static constexpr long kListTypeInProgress = 0;
    static constexpr long kListTypeHistory = 3;
    static constexpr int kPageSize = 20;
    static constexpr long kWaterMarkTagOffset = 100;

    void viewDidLoad() override;
    // Shows the removal guide over the first finished order (once per installation).
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    long listType() const { return listType_; }
    void setListType(long type) { listType_ = type; }
    // "in_pregress" for listType 0, else "history".
    std::string currentStatus() const { return listType_ == kListTypeInProgress ? "in_pregress" : "history"; }

    void sendRequset(bool refresh) override;
    void getRideOrderListCurrentTableIsFirst(const std::string& status, const std::shared_ptr<CustomTableViewController>& table,
                                             bool isFirst, std::int32_t page);
    void updateTableViewSearchOrderTypeIsFirst(const std::shared_ptr<BookingRideList>& list, const std::string& status, bool isFirst);
    void alertView();
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;
    void deleteOrderRequest();
    void clickBackBtn();

    // ---- The table ----
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    CGFloat tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<bool> tableViewCanEditRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<UITableViewCellEditingStyle> tableViewEditingStyleForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                       const NSIndexPath& indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(const UITableViewRef& tableView, UITableViewCellEditingStyle style,
                                                      const NSIndexPath& indexPath) override;

    const std::shared_ptr<CustomTableViewController>& tableViewController() const { return tableViewController_; }
    void setTableViewController(const std::shared_ptr<CustomTableViewController>& table) { tableViewController_ = table; }
    const std::vector<std::shared_ptr<RideItemInfoEntity>>& dataSource() const { return dataSource_; }
    std::int32_t page() const { return page_; }
    const std::shared_ptr<KLMyTripCell>& orderCell() const { return orderCell_; }
    // The order whose removal is being confirmed.
    const std::optional<std::int64_t>& removingRideId() const { return removingRideId_; }
    UIViewRef waterMark() const;
    const TripListFailureMark& failureMark() const { return failureMark_; }

private:
    // A failed request: the toast, and the failure's mark when the first page failed on an
    // empty list.
    void requestFailed(bool isFirst, const std::string& message);

    long listType_ = kListTypeInProgress;
    std::shared_ptr<CustomTableViewController> tableViewController_;
    std::vector<std::shared_ptr<RideItemInfoEntity>> dataSource_;
    std::int32_t page_ = 0;
    std::int32_t page_size_ = kPageSize;
    std::shared_ptr<KLMyTripCell> orderCell_;
    std::optional<std::int64_t> removingRideId_;
    TripListFailureMark failureMark_;
    PagedReplies pages_;
};
