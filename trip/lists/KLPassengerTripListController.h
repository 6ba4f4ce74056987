#pragma once
// The passenger's own orders, one segment of "我的订单": listType 3 the open ones ("todo"), any
// other value the finished ones ("history"), paged 20 at a time from
// "V3/BookingPassenger/getBookingRideList". Rows use the trip cell seen by the passenger: the
// 126-point layout once a driver holds the order, else the 111-point one. A tap opens the order.
//
// Paging: currentPage is the page asked for next. A page that arrived with more behind it
// (page × 20 < total_count) moves it on; a failed one leaves rows and page as they were. Each
// time the list comes on screen again currentPage goes back to 1 while the rows stay, so the
// next load-more asks for page 1 and replaces them. An empty list (total_count 0) shows
// "暂无待处理订单" or "暂无完成订单" until the next request. A first page that fails while no
// rows are shown leaves the failure's mark with "重新加载" (TripListFailureMark.h).
//
// A reply counts as the page its request asked for, whenever it arrives. A first-page request
// starts the list over: replies to requests sent before it are dropped, and so is a later
// page that does not follow the rows' last one (a load-more sent twice), so crossing replies
// never mix or repeat pages.

#include <memory>
#include <string>
#include <vector>

#include "core/api/PagedReplies.h"
#include "trip/lists/TripListFailureMark.h"
#include "ui/CustomTableViewController.h"
#include "ui/screens/KLBaseController.h"

class BookingRideList;
class RideItemInfoEntity;

class KLPassengerTripListController : public KLBaseController, public CustomTableViewControllerDelegate {
public:
    static constexpr long kListTypeTodo = 3;
    static constexpr long kListTypeHistory = 4;
    static constexpr int kPageSize = 20;
    static constexpr CGFloat kSectionHeaderHeight = 5;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    long listType() const { return listType_; }
    void setListType(long type) { listType_ = type; }
    // "todo" for listType 3, else "history".
    std::string currentStatus() const { return listType_ == kListTypeTodo ? "todo" : "history"; }

    void sendRequset(bool refresh) override;
    void loadRideListRequestWithPageAndStatus(long page, const std::string& status);
    // Applies one reply as PAGE (1 replaces the rows, a later page is appended).
    void reloadDatawithlist(const std::shared_ptr<BookingRideList>& list, long page);
    void back();

    // ---- The table ----
    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    CGFloat tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

    const std::shared_ptr<CustomTableViewController>& mainTableView() const { return mainTableView_; }
    const std::vector<std::shared_ptr<RideItemInfoEntity>>& dataArray() const { return dataArray_; }
    long currentPage() const { return currentPage_; }
    bool isfresh() const { return isfresh_; }
    const UIViewRef& waterView() const { return waterView_; }
    const TripListFailureMark& failureMark() const { return failureMark_; }

private:
    std::shared_ptr<RideItemInfoEntity> orderAt(const NSIndexPath& indexPath) const;
    // A failed request: the toast, and the failure's mark when the first page failed on an
    // empty list.
    void requestFailed(long page, const std::string& message);

    long listType_ = kListTypeTodo;
    std::shared_ptr<CustomTableViewController> mainTableView_;
    std::vector<std::shared_ptr<RideItemInfoEntity>> dataArray_;
    long currentPage_ = 1;
    long page_size_ = kPageSize;
    bool isfresh_ = false;
    // Each reply lands as the page it asked for: a first page drops older replies.
    PagedReplies pages_;
    UIViewRef waterView_;
    TripListFailureMark failureMark_;
};
