#pragma once
// "请勾选违规订单": the blocked driver's orders the service offers for the appeal
// ("V3/BookingDriver/getRideOrderList" with the filter "driver_complaint"), 20 a page, each
// ticked or unticked by a tap on its row. The selection is keyed by the order's ride id (key
// and value the id's text), so a tick stays on its order when a refresh moves the rows; it is
// shared, not copied, with the appeal details screen that the OK button opens. Each reply lands
// as the page it asked for: a pull drops the replies asked before it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/api/PagedReplies.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "ratings/KLAppealScreen.h"
#include "ui/CustomTableViewController.h"

class BookingRideList;
class NSAttributedString;
class RideItemInfoEntity;
class UIButton;
class UIImageView;
using NSAttributedStringRef = std::shared_ptr<NSAttributedString>;
class UILabel;

class KLCheatInOrderTableViewCell : public UITableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KLCheatInOrderTableViewCell";
    static constexpr CGFloat kRowHeight = 136;

    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    // "name (138****5678)", a phone shorter than 7 characters starred from position 3 on; the
    // name alone without a phone.
    static std::string nameAndPhone(const std::string& name, const std::string& phone);
    // "¥%.2f" in orange: sign and fen small, yuan large.
    static NSAttributedStringRef priceText(double yuan);
    void fill(const std::shared_ptr<RideItemInfoEntity>& order, bool ticked, bool lastRow);

    std::weak_ptr<UIButton> selectedBtn;
    std::weak_ptr<UIImageView> photoImage;
    std::weak_ptr<UILabel> nameNum;
    std::weak_ptr<UILabel> startAddrLable;
    std::weak_ptr<UILabel> endAddrLable;
    std::weak_ptr<UILabel> startTimeLable;
    std::weak_ptr<UILabel> priceLable;
    std::weak_ptr<UILabel> placeholderLable;

private:
    std::shared_ptr<UIView> lastLine_;
};

class KLCheatInOrderViewController : public KLAppealScreen, public CustomTableViewControllerDelegate {
public:
    static constexpr int kPageSize = 20;
    static constexpr CGFloat kBottomBarHeight = 50;

    void viewDidLoad() override;

    // ---- The list ----
    void sendRequset(bool isFirstPage) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    CGFloat tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    // Opens the appeal details with the record and the selection itself.
    void OKBtnAction();

    // ---- Properties ----
    const std::shared_ptr<CustomTableViewController>& orderListTableViewController() const { return list_; }
    const std::vector<std::shared_ptr<RideItemInfoEntity>>& dataSource() const { return orders_; }
    const std::shared_ptr<KLAppealSelection>& selection() const { return selection_; }
    int page() const { return page_; }
    bool hasMore() const { return hasMore_; }

    std::weak_ptr<UITableView> tableView;
    std::weak_ptr<UIView> bottomView;
    std::weak_ptr<UILabel> cheatInOrderNumLable;
    std::weak_ptr<UIButton> OKBtn;

private:
    void applyPage(const std::shared_ptr<BookingRideList>& page, int asked);
    void updateMark();

    std::shared_ptr<CustomTableViewController> list_;
    std::vector<std::shared_ptr<RideItemInfoEntity>> orders_;
    std::shared_ptr<KLAppealSelection> selection_ = std::make_shared<KLAppealSelection>();
    int page_ = 1;
    int pageSize_ = kPageSize;
    bool hasMore_ = false;
    bool isFirst_ = true;
    PagedReplies pages_;
    UIViewRef mark_;
};
