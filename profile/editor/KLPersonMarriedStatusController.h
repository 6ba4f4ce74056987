#pragma once
// The profile editor's relationship-status chooser: the five statuses "保密", "单身", "已婚",
// "同性", "恋爱中", the row number being the status value. Choosing a row hands the value to
// the delegate and closes; "取消" closes without a result.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "profile/editor/ProfileFieldScreens.h"
#include "ui/screens/KLBaseTableController.h"

class KLPersonMarriedStatusController : public KLBaseTableController {
public:
    std::int64_t marriedStatus() const { return marriedStatus_; }
    void setMarriedStatus(std::int64_t status) { marriedStatus_ = status; }
    std::shared_ptr<KLPersonMarriedStatusControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLPersonMarriedStatusControllerDelegate>& delegate) { delegate_ = delegate; }
    const std::vector<std::string>& marriedStatusArr() const { return marriedStatusArr_; }

    void init() override { initWithStyle(UITableViewStyleGrouped); }
    void viewDidLoad() override;
    void cancel();

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                      const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView,
                                                             NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    std::int64_t marriedStatus_ = 0;
    std::weak_ptr<KLPersonMarriedStatusControllerDelegate> delegate_;
    std::vector<std::string> marriedStatusArr_{"保密", "单身", "已婚", "同性", "恋爱中"};
};
