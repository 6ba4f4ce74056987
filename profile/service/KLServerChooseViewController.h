#pragma once
// "联系客服": the scene chooser of the customer-service centre, pushed plainly by the me tab and
// the finished-order screens. It asks "请选择问题发生的场景" and lists the scenes of
// "V3/User/getFeedbackTypeList" (a reply is kept a day in the client's cache), one section per
// scene; at most one scene is open and shows its questions, each of which opens its answer
// ("KLServiceCenterViewController" of the "KLServer" storyboard). Creating the chooser clears
// the feedback draft; leaving it with a draft asks first. "在线客服" opens the operator's online
// service in the system browser.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/table/UITableView.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class KLFeedBackTypeEntity;
class UILabel;

class KLServerChooseViewController : public KLBaseController,
                                     public UITableViewDataSource,
                                     public UITableViewDelegate,
                                     public KLAlertDelegate {
public:
    static constexpr const char* kSceneListPath = "V3/User/getFeedbackTypeList";
    static constexpr std::int32_t kSceneListCacheSeconds = 86400;
    static constexpr NSInteger kNoSceneOpen = 10000;
    static constexpr long kHeaderTagBase = 100;
    static constexpr long kLeaveAlertTag = 100;
    static constexpr const char* kQuestionCell = "question_cell";
    // The feedback draft of the answer screen (user defaults).
    static constexpr const char* kDraftKey = "serviceCenterFeedbackDraft";
    // The text an answer screen held when the app left the foreground or sent it, kept until
    // the screen goes its normal way: a run the app's end cut off. The next chooser made takes
    // it as the draft (where it would otherwise start without one).
    static constexpr const char* kKeptDraftKey = "serviceCenterFeedbackKept";

    const std::shared_ptr<UITableView>& mainTableView() const { return mainTableView_; }
    const std::vector<std::shared_ptr<KLFeedBackTypeEntity>>& dataArray() const { return dataArray_; }
    NSInteger selectIndex() const { return selectIndex_; }
    const std::shared_ptr<UILabel>& promptLabel() const { return promptLabel_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Actions.
    void headerClicked(const id& sender);
    void back();
    void onlineService();
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

    // The table.
    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

    // "您已经输入了反馈意见，确认不提交返回？" with "取消" and "直接返回" (index 1).
    static void showLeaveQuestion(const std::string& title, long tag, const std::shared_ptr<KLAlertDelegate>& delegate);
    // The height of a question row in a table of that width.
    static CGFloat questionRowHeight(const std::string& question, CGFloat tableWidth);

private:
    void loadScenes();

    std::shared_ptr<UITableView> mainTableView_;
    std::shared_ptr<UILabel> promptLabel_;
    std::vector<std::shared_ptr<KLFeedBackTypeEntity>> dataArray_;
    NSInteger selectIndex_ = kNoSceneOpen;
};
