#pragma once
// "全部评价" (storyboard "AllJudge", scene "allJudgementsViewController"): every review a user
// received in one role, 20 a page, under the switch "来自车主" (role 1) / "来自乘客" (role 2),
// the first row the count and score (a driver's also the service shares). The current user's
// own list (isJudgingMe) carries the action bar on each review: share it as a card, open the
// ride to rate it in turn, answer it (once, 1 to 800 characters, within the server's window),
// appeal it; the right bar button leads to the reviews the user gave.
//
// Each role pages on its own; a page reply is applied to the role it asked for, and the table
// reloads only when that role is shown; a reply asked before the role's latest refresh is
// dropped. Switching back to a loaded role asks nothing.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/api/PagedReplies.h"
#include "platform/foundation/values/Json.h"
#include "ratings/KLUserCommentsCell.h"
#include "ui/overlays/KLInputViewController.h"
#include "ui/screens/KLRefreshTableController.h"

class KLSegementControl;
class UIButton;

// The paging state of one role.
class KLAllJudgementsTableViewDataSource {
public:
    static constexpr std::int64_t kPageSize = 20;

    Json dataSource = Json::array();
    std::int32_t judgeTimes = 0;
    Json userStat = Json::object();
    std::int64_t page = 1;
    std::int64_t pageSize = kPageSize;
    bool canLoadMore = false;
    bool isFirstIn = true;
    // Heights of measured rows by index.
    std::map<std::size_t, CGFloat> heights;

    // Applies a page reply of code 0 for the page asked for.
    void applyPage(const Json& reply, std::int64_t askedPage);
};

// The delegate of the appeal screen: told the new appeal record.
class JudgeComplieDelegate {
public:
    virtual ~JudgeComplieDelegate() = default;
    virtual void complieDidFinished(const std::shared_ptr<UIViewController>& controller, const Json& record) = 0;
};

class KLAllJudgementsViewController : public KLRefreshTableController,
                                      public InputViewDelegate,
                                      public JudgeComplieDelegate,
                                      public KLUserCommentsCellDelegate {
public:
    static constexpr CGFloat kSwitchHeight = 45;

    const std::string& userCid() const { return userCid_; }
    void setUserCid(std::string value) { userCid_ = std::move(value); }
    long currentRole() const { return currentRole_; }
    void setCurrentRole(long value) { currentRole_ = value; }
    bool isJudgingMe() const { return isJudgingMe_; }
    void setIsJudgingMe(bool value) { isJudgingMe_ = value; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void goBack() override;

    // ---- Pages ----
    void startRefreshing() override;
    void startLoading() override;

    // ---- The switch ----
    void segementChanged(const id& sender);
    void swipedLeft();
    void swipedRight();

    // ---- Rows ----
    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) override;

    // ---- Actions ----
    // 0 share, 1 answer, 2 go judge, 3 appeal; the item of the row (row − 1).
    void handlerForIndex(long action, const NSIndexPath& indexPath);
    void viewMore(const id& sender);
    void showReviewClosedAlert();
    void moreButtonDidClick(const std::shared_ptr<KLUserCommentsCell>& cell) override;
    void shareButtonDidClick(const std::shared_ptr<KLUserCommentsCell>& cell) override;
    void goJudgeButtonDidClick(const std::shared_ptr<KLUserCommentsCell>& cell) override;
    void feedbackButtonDidClick(const std::shared_ptr<KLUserCommentsCell>& cell) override;
    bool implementsMoreButtonDidClick() const override { return true; }
    bool implementsShareButtonDidClick() const override { return true; }
    bool implementsGoJudgeButtonDidClick() const override { return true; }
    bool implementsFeedbackButtonDidClick() const override { return true; }
    void InputViewFinished(const std::shared_ptr<KLInputViewController>& inputView, const std::string& text) override;
    void complieDidFinished(const std::shared_ptr<UIViewController>& controller, const Json& record) override;

    // ---- State ----
    KLAllJudgementsTableViewDataSource& passengerData() { return passengerData_; }
    KLAllJudgementsTableViewDataSource& driverData() { return driverData_; }
    KLAllJudgementsTableViewDataSource& currentData() { return currentRole_ == 2 ? driverData_ : passengerData_; }
    const std::shared_ptr<KLSegementControl>& segmentControl() const { return segmentControl_; }
    const std::shared_ptr<KLInputViewController>& inputController() const { return inputController_; }
    const std::optional<NSIndexPath>& inputIndex() const { return inputIndex_; }

    // The analytics event of an action for a role.
    static std::string analyticsEvent(long action, long role);

private:
    void requestPage(long role, std::int64_t page);
    void dismissInput();
    Json* itemAt(const NSIndexPath& indexPath);
    std::shared_ptr<KLUserCommentsCell> measuringCell();

    std::string userCid_;
    long currentRole_ = 1;
    bool isJudgingMe_ = false;
    KLAllJudgementsTableViewDataSource passengerData_;
    KLAllJudgementsTableViewDataSource driverData_;
    PagedReplies passengerPages_;
    PagedReplies driverPages_;
    std::shared_ptr<KLSegementControl> segmentControl_;
    UIViewRef switchHeader_;
    std::shared_ptr<KLInputViewController> inputController_;
    std::optional<NSIndexPath> inputIndex_;
    std::shared_ptr<KLUserCommentsCell> measuringCell_;
};
