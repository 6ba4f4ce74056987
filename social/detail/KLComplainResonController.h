#pragma once
// "匿名举报": the reasons a post can be reported for, one section each; tapping one chooses it
// (the only check mark) and enables "提交", which sends "/Post/complainPost" with the post's id
// and the reason's text. An accepted report replaces the table and the submit item with the
// thank-you picture and text; a refused one leaves everything as it was (choice and enabled
// item) and shows the reply's message, else the error's description, as a toast.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/table/UITableView.h"
#include "ui/screens/KLBaseController.h"

class PostEntity;
class UIImageView;
class UILabel;

class KLComplainResonController : public KLBaseController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* kThanksText = "感谢您的匿名举报，一旦查实我们将立即处理";

    const std::shared_ptr<PostEntity>& postEntity() const { return postEntity_; }
    void setPostEntity(const std::shared_ptr<PostEntity>& post) { postEntity_ = post; }
    const std::vector<std::string>& reasonList() const { return reasonList_; }
    void setReasonList(std::vector<std::string> reasons) { reasonList_ = std::move(reasons); }
    // The chosen section; -1 while none.
    NSInteger selectedIndex() const { return selectedIndex_; }

    void viewDidLoad() override;
    void requestComplainPost();
    void back();

    // The reason table (nullptr once the thank-you view replaced it) and the thank-you parts.
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIImageView>& thanksImageView() const { return thanksImage_; }
    const std::shared_ptr<UILabel>& thanksLabel() const { return thanksLabel_; }

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                            const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    void showThanks();
    void showCheckMark(NSInteger section, bool shown);

    std::shared_ptr<PostEntity> postEntity_;
    std::vector<std::string> reasonList_;
    NSInteger selectedIndex_ = -1;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIImageView> thanksImage_;
    std::shared_ptr<UILabel> thanksLabel_;
};
