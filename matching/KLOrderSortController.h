#pragma once
// A small drop-down list of exclusive options, one 50-point row each, the chosen one orange
// with a check mark: the hall hangs one for sorting and one for filtering under its bottom
// menu items. A new list has its first option marked; choosing a row (the marked one too)
// tells the delegate the list's tag type and the option's value; the list never closes itself.
// The table is the controller's whole view (no bar, no content view of the base screen).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/table/UITableView.h"
#include "ui/KLTableViewCell.h"
#include "ui/screens/KLBaseController.h"

class KLOrderSortOption : public NSObject {
public:
    static std::shared_ptr<KLOrderSortOption> optionWithTitleAndValue(const std::string& title, std::int64_t value);
    std::string title;
    std::int64_t value = 0;
    std::int32_t type = 0;  // carried, not read by the list
};
using KLOrderSortOptionRef = std::shared_ptr<KLOrderSortOption>;

class KLOrderSortControllerDelegate {
public:
    virtual ~KLOrderSortControllerDelegate() = default;
    // The list's tag type and the chosen option's value.
    virtual void didSelectWithTagType(std::int32_t tag, std::int32_t type) { (void)tag, (void)type; }
};

// A row: orange text and a check mark while chosen, grey 102 and nothing otherwise.
class KLOrderSortCell : public UITableViewCell {
public:
    void setSelected(bool selected, bool animated) override;
};

class KLOrderSortController : public KLBaseController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr CGFloat kRowHeight = 50;

    void initWithOptionsWithTagType(std::vector<KLOrderSortOptionRef> options, std::int32_t tagType);

    const std::vector<KLOrderSortOptionRef>& options() const { return options_; }
    std::int32_t tagType() const { return tagType_; }
    const std::shared_ptr<UITableView>& optionTable() const { return optionTable_; }
    std::shared_ptr<KLOrderSortControllerDelegate> delgate() const { return delegate_.lock(); }
    void setDelgate(const std::shared_ptr<KLOrderSortControllerDelegate>& delegate) { delegate_ = delegate; }

    void loadView() override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    std::vector<KLOrderSortOptionRef> options_;
    std::int32_t tagType_ = 0;
    std::shared_ptr<UITableView> optionTable_;
    std::weak_ptr<KLOrderSortControllerDelegate> delegate_;
};
