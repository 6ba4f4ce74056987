#pragma once
// "明细": the wallet's history, 20 entries a page, filtered by the drop-down in the bar ("全部",
// "收入", "提现"). With "全部" the right item "拼车历程" opens the driver-income page. An empty
// result shows "暂无" with the filter's name. A filter code other than 1-3 counts as 1. Each reply
// lands as the page it asked for: another filter or a pull drops the replies asked before it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/PagedReplies.h"
#include "payment/wallet/KLWalletDetailController.h"
#include "ui/CustomTableViewController.h"
#include "ui/overlays/KLOptionMenu.h"
#include "ui/screens/KLBaseController.h"

class KLUserPayaccountHisEntity;
class KLWaterMarkView;
class UIButton;
class UserPayaccountHisEntity;

class KLAccountDetailViewController : public KLBaseController,
                                      public CustomTableViewControllerDelegate,
                                      public OptionMenuDelegate,
                                      public KLWalletDetailControllerDelegate {
public:
    static constexpr const char* kPageSize = "20";

    std::int32_t sortState() const { return sortState_; }
    void setSortState(std::int32_t state) { sortState_ = state; }

    // The "filter_by" value and the option title of a filter code (none outside 1-3).
    static std::optional<std::string> filterValue(std::int32_t code);
    static std::optional<std::string> filterTitle(std::int32_t code);

    void viewDidLoad() override;

    void loadNavigation();
    std::optional<std::string> changeTheSort(std::int32_t code);
    void rightBtnHidden(std::int32_t code);
    void loadTableViewWithFilterBy(const std::string& filterBy);
    void loadAccountDetailRequestWithPageAndFilterBy(std::int64_t page, const std::string& filterBy);
    void reloadViewWithEntity(const std::shared_ptr<KLUserPayaccountHisEntity>& entity);
    void rightButtonClick();
    void backButtonClick();
    void dismissWalletDetailController() override;
    void optionMenuDidDeselected(const std::shared_ptr<KLOptionMenu>& menu, const KLOptionMenuItemRef& item) override;
    void sendRequset(bool isFirstPage) override;

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    CGFloat tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

    const std::vector<std::shared_ptr<UserPayaccountHisEntity>>& dataArray() const { return dataArray_; }
    std::int64_t currentPage() const { return currentPage_; }
    const std::shared_ptr<CustomTableViewController>& mainTableView() const { return mainTableView_; }
    const std::shared_ptr<KLWaterMarkView>& waterView() const { return waterView_; }
    const std::shared_ptr<KLOptionMenu>& menu() const { return menu_; }
    const KLOptionMenuItemRef& option() const { return option_; }
    const std::shared_ptr<KLWalletDetailController>& walletMenu() const { return walletMenu_; }
    const std::shared_ptr<UIButton>& rightBtn() const { return rightBtn_; }

private:
    void makeWaterView();

    std::int32_t sortState_ = 1;
    std::shared_ptr<CustomTableViewController> mainTableView_;
    std::vector<std::shared_ptr<UserPayaccountHisEntity>> dataArray_;
    std::int64_t currentPage_ = 1;
    PagedReplies pages_;
    std::shared_ptr<KLWaterMarkView> waterView_;
    std::shared_ptr<KLOptionMenu> menu_;
    KLOptionMenuItemRef option_;
    std::shared_ptr<KLWalletDetailController> walletMenu_;
    std::shared_ptr<UIButton> rightBtn_;
    bool isfresh_ = false;
};
