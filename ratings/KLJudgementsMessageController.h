#pragma once
// One review, loaded by its id (route "review": "id" and "role", the latter sent as "type").
// A review about the current user shows as in the received list, with the action bar (title
// "评价"); the user's own review that the other side answered shows as that answer, "回复了我",
// with "我的评价：" below (title "回复"). The user's role in the ride is 2 when the review's
// driver is the user. A refused or failed request leaves the table empty, without a message.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "platform/uikit/table/UITableView.h"
#include "ratings/KLUserCommentsCell.h"
#include "ui/overlays/KLInputViewController.h"
#include "ui/screens/KLBaseController.h"

class KLJudgementsMessageController : public KLBaseController,
                                      public UITableViewDataSource,
                                      public UITableViewDelegate,
                                      public InputViewDelegate,
                                      public KLUserCommentsCellDelegate {
public:
    static constexpr CGFloat kMinimumRowHeight = 150;

    const std::string& id() const { return id_; }
    void setId(std::string value) { id_ = std::move(value); }
    long role() const { return role_; }
    void setRole(long value) { role_ = value; }

    void viewDidLoad() override;
    void goBack() override;

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) override;

    // 0 share, 1 answer, 2 go judge; 3 (the hidden more button) does nothing.
    void handler(long action);
    void moreButtonDidClick(const std::shared_ptr<KLUserCommentsCell>&) override { handler(3); }
    void shareButtonDidClick(const std::shared_ptr<KLUserCommentsCell>&) override { handler(0); }
    void goJudgeButtonDidClick(const std::shared_ptr<KLUserCommentsCell>&) override { handler(2); }
    void feedbackButtonDidClick(const std::shared_ptr<KLUserCommentsCell>&) override { handler(1); }
    bool implementsMoreButtonDidClick() const override { return true; }
    bool implementsShareButtonDidClick() const override { return true; }
    bool implementsGoJudgeButtonDidClick() const override { return true; }
    bool implementsFeedbackButtonDidClick() const override { return true; }
    void InputViewFinished(const std::shared_ptr<KLInputViewController>& inputView, const std::string& text) override;

    const std::optional<Json>& judgement() const { return judgement_; }
    long currentRole() const { return currentRole_; }
    bool isJudingMe() const { return isJudingMe_; }
    const UITableViewRef& tableview() const { return tableview_; }
    const std::shared_ptr<KLInputViewController>& inputController() const { return inputController_; }

    // The loaded review's roles: the user's in the ride and whether the review is about them.
    struct Reading {
        Json item;
        long currentRole = 1;
        bool isJudingMe = false;
    };
    static std::optional<Reading> readReply(const Json& reply, const std::string& userCid);

private:
    void dismissInput();

    std::string id_;
    long role_ = 0;
    std::optional<Json> judgement_;
    long currentRole_ = 1;
    bool isJudingMe_ = false;
    UITableViewRef tableview_;
    std::shared_ptr<KLInputViewController> inputController_;
    std::shared_ptr<KLUserCommentsCell> measuringCell_;
};
