#pragma once
// The profile editor's gender chooser (storyboard "KLMyMaterial", scene "PersonGender"):
// "男" and "女", the row of the current gender ticked (none for 0). Choosing a row hands
// "1" or "2" to the delegate and closes; "取消" closes without a result.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/table/UITableView.h"
#include "profile/editor/ProfileFieldScreens.h"
#include "ui/screens/KLBaseController.h"

class KLPersonGenderController : public KLBaseController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* kScene = "PersonGender";

    std::int64_t gender() const { return gender_; }
    void setGender(std::int64_t gender) { gender_ = gender; }
    std::shared_ptr<KLPersonGenderControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLPersonGenderControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<UITableView> tabelView() const { return tabelView_.lock(); }
    const std::vector<std::string>& genderAry() const { return genderAry_; }

    void viewDidLoad() override;
    void cancel();

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                      const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView,
                                                             NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    std::int64_t gender_ = 0;
    std::weak_ptr<KLPersonGenderControllerDelegate> delegate_;
    std::weak_ptr<UITableView> tabelView_;
    std::vector<std::string> genderAry_{"男", "女"};
};
