#pragma once
// The history's filter drop-down: a 10-point spacer, one 50-point row per option (with a check
// mark on the chosen one), a 10-point spacer; an option's row index is thus its filter code.
// Tapping an option checks it and tells the delegate to close the drop-down.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/table/UITableView.h"
#include "ui/screens/KLBaseController.h"

class UIImageView;
class UILabel;

class KLWalletSortOption : public NSObject {
public:
    std::string title;
    std::string icon;
    std::int64_t value = 0;
    static std::shared_ptr<KLWalletSortOption> optionWithTitleAndIconAndValue(const std::string& title, const std::string& icon,
                                                                           std::int64_t value);
};

// An option's row (nib "KLWalletDetailCell").
class KLWalletDetailCell : public UITableViewCell {
public:
    std::weak_ptr<UIImageView> icon;
    std::weak_ptr<UILabel> title;
    static std::shared_ptr<KLWalletDetailCell> initCell();
};

class KLWalletDetailControllerDelegate {
public:
    virtual ~KLWalletDetailControllerDelegate() = default;
    virtual void dismissWalletDetailController() = 0;
};

class KLWalletDetailController : public KLBaseController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr CGFloat kRowHeight = 50;
    static constexpr CGFloat kSpacerHeight = 10;

    void initWithOptions(std::vector<std::shared_ptr<KLWalletSortOption>> options);
    void setDelegate(const std::shared_ptr<KLWalletDetailControllerDelegate>& delegate) { delegate_ = delegate; }
    std::int32_t selected() const { return selected_; }
    void setSelectRow(std::int32_t row);
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }

    void viewDidLoad() override;

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    bool isOptionRow(NSInteger row) const { return row >= 1 && row <= static_cast<NSInteger>(options_.size()); }

    std::weak_ptr<KLWalletDetailControllerDelegate> delegate_;
    std::vector<std::shared_ptr<KLWalletSortOption>> options_;
    std::int32_t selected_ = 1;
    std::shared_ptr<UITableView> tableView_;
};
