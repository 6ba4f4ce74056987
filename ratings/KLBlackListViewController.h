#pragma once
// "屏蔽名单": the users the current user blocked, 20 a page from "V3/User/getBlackList" (pull
// down for page 1, "查看更多" below the rows while the server says there is more), each
// unblocked by swiping its row ("删除"). An empty list shows the empty-list mark
// ("目前无人上榜"); a refused page shows the server's message, a failed one the error's
// description, and the rows shown stay. Each reply lands as the page it asked for: a reload
// (a pull, a removal) drops the replies asked before it.

#include <memory>
#include <optional>
#include <vector>

#include "core/api/PagedReplies.h"
#include "ui/CustomTableViewController.h"
#include "ui/screens/KLBaseController.h"

class BlackListEntity;
class BlackUserInfoEntity;
class KLWaterMarkView;

class KLBlackListViewController : public KLBaseController, public CustomTableViewControllerDelegate {
public:
    static constexpr std::int64_t kPageSize = 20;

    void viewDidLoad() override;
    void goBack();

    // ---- The list ----
    void sendRequset(bool isFirstPage) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    CGFloat tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForFooterInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForFooterInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<bool> tableViewCanEditRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<UITableViewCellEditingStyle> tableViewEditingStyleForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                      const NSIndexPath& indexPath) override;
    std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
        const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(const UITableViewRef& tableView,
                                                      UITableViewCellEditingStyle editingStyle,
                                                      const NSIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) override;
    // The footer's button: the next page.
    void loadMore();

    // ---- Properties ----
    const std::shared_ptr<CustomTableViewController>& blackListTable() const { return blackListTable_; }
    const std::vector<std::shared_ptr<BlackUserInfoEntity>>& dataArray() const { return dataArray_; }
    std::int64_t currentPage() const { return currentPage_; }
    std::int64_t page_size() const { return pageSize_; }
    const std::shared_ptr<KLWaterMarkView>& waterView() const { return waterView_; }
    bool addMore() const { return addMore_; }
    bool isfresh() const { return isfresh_; }

private:
    void loadPage(std::int64_t page);
    void applyPage(const std::shared_ptr<BlackListEntity>& page, std::int64_t asked);
    void showEmptyMark();
    void unblock(const std::shared_ptr<BlackUserInfoEntity>& user);

    std::shared_ptr<CustomTableViewController> blackListTable_;
    std::vector<std::shared_ptr<BlackUserInfoEntity>> dataArray_;
    std::int64_t currentPage_ = 1;
    std::int64_t pageSize_ = kPageSize;
    std::shared_ptr<KLWaterMarkView> waterView_;
    bool addMore_ = false;
    bool isfresh_ = false;
    PagedReplies pages_;
};
