#pragma once
// "主题", the topic page of the companion tab: the topics of "/Post/getPostCategories" as
// 70-point rows (round picture, title, one-line description); a tap opens that topic's posts.
// Logged out it asks nothing and stays empty; an empty list shows "没有发现任何主题哦", a failed
// request nothing at all.

#include <memory>
#include <vector>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "ui/screens/KLBaseTableController.h"

class UIImageView;
class UILabel;

// The topic row of the cell layout file "KLTopicCell".
class KLTopicCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "KLTopicCell";
    static constexpr CGFloat kHeight = 70;

    void layoutSubviews() override;

    std::weak_ptr<UIView> containerView;
    std::weak_ptr<UIImageView> topicImgView;
    std::weak_ptr<UILabel> topicLabel;
    std::weak_ptr<UILabel> desLabel;
};

class KLTopicController : public KLBaseTableController {
public:
    static constexpr const char* kEmptyTip = "没有发现任何主题哦";

    const std::vector<Json>& dataSource() const { return dataSource_; }
    const UIViewRef& emptyView() const { return emptyView_; }

    void viewDidLoad() override;
    void requestTopics();
    void refreshEmptyView();

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    std::vector<Json> dataSource_;
    UIViewRef emptyView_;
};
