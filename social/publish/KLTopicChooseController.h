#pragma once
// "选择结伴主题": the topics of "/Post/getPostCategories" as "# title #" rows, the row of
// `selectedID` orange with the check mark. A tap hands that topic to the delegate; the chooser
// never closes itself (the publish screen pops it). A failed request leaves the list empty and
// shows nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "ui/screens/KLBaseController.h"

class CategoryEntity;

class KLTopicChooseControllerDelegate {
public:
    virtual ~KLTopicChooseControllerDelegate() = default;
    virtual void topicChoosen(const std::shared_ptr<CategoryEntity>& category) = 0;
};

// A plain row whose check mark follows its selected state.
class KLTopicChooseCell : public UITableViewCell {
public:
    void setSelected(bool selected, bool animated) override;
};

class KLTopicChooseController : public KLBaseController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "KLTopicChooseCell";

    std::int64_t selectedID() const { return selectedID_; }
    // Stores the id and redraws the rows.
    void setSelectedID(std::int64_t id);
    std::shared_ptr<KLTopicChooseControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLTopicChooseControllerDelegate>& delegate) { delegate_ = delegate; }

    const std::vector<std::shared_ptr<CategoryEntity>>& dataSource() const { return dataSource_; }
    const UITableViewRef& tableView() const { return tableView_; }

    void viewDidLoad() override;
    void requestTopics();

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    std::int64_t selectedID_ = 0;
    std::weak_ptr<KLTopicChooseControllerDelegate> delegate_;
    std::vector<std::shared_ptr<CategoryEntity>> dataSource_;
    UITableViewRef tableView_;
};
