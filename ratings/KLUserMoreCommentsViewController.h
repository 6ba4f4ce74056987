#pragma once
// "评价": every review a user received in one role (2 as a driver, 1 as a passenger), 20 a
// page, read only, with the user's count and score (and a driver's service shares) as the
// table's header; "还没有人给你评价呢" when there is none. At most one page is asked at a time;
// a pull-down made while a later page is on its way runs once that page has merged.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/CustomTableViewController.h"
#include "ui/screens/KLBaseController.h"

class KLUserCommentsCell;
class ReviewEntity;
class RideDriverReviewEntity;

class KLUserMoreCommentsViewController : public KLBaseController, public CustomTableViewControllerDelegate {
public:
    static constexpr std::int64_t kPageSize = 20;
    static constexpr CGFloat kMinimumRowHeight = 100;

    void initWithUserCidCheckIdRoleType(const std::string& userCid, const std::string& checkCid, long roleType);
    void viewDidLoad() override;
    void goBack();

    void sendRequset(bool isFirstPage) override;
    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    CGFloat tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;

    const std::string& user_cid() const { return userCid_; }
    const std::string& check_cid() const { return checkCid_; }
    long roleType() const { return roleType_; }
    std::int64_t currentPage() const { return currentPage_; }
    const std::vector<std::shared_ptr<RideDriverReviewEntity>>& rideDriverReviewEntityArr() const { return reviews_; }
    const std::shared_ptr<ReviewEntity>& reviewEntity() const { return reviewEntity_; }
    const std::shared_ptr<CustomTableViewController>& judgesTableView() const { return judgesTableView_; }
    const UIViewRef& scoreView() const { return scoreView_; }
    const UIViewRef& waterView() const { return waterView_; }
    bool refreshing() const { return refreshing_; }
    bool haveMore() const { return haveMore_; }

private:
    void requestPage();
    void reloadHead();
    void reloadDataWithEntity(std::int64_t page);

    std::string userCid_;
    std::string checkCid_;
    long roleType_ = 1;
    std::int64_t currentPage_ = 1;
    std::vector<std::shared_ptr<RideDriverReviewEntity>> reviews_;
    std::shared_ptr<ReviewEntity> reviewEntity_;
    std::shared_ptr<CustomTableViewController> judgesTableView_;
    UIViewRef scoreView_;
    UIViewRef waterView_;
    bool refreshing_ = false;
    bool haveMore_ = false;
    bool refreshAfterReply_ = false;
    std::shared_ptr<KLUserCommentsCell> measuringCell_;
    std::map<NSIndexPath, CGFloat> heights_;
};
