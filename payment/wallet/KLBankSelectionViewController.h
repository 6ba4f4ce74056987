#pragma once
// "选择银行": the server's bank list (cached for 30 days), one row per bank with its logo and
// name; a tap hands the bank to the delegate and goes back. A reply with another code shows
// its message; a network failure says nothing.

#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/table/UITableView.h"
#include "ui/KLTableViewCell.h"
#include "ui/screens/KLBaseController.h"

class BankEntity;
class UIImageView;
class UILabel;

class KLBankSelectDelegate {
public:
    virtual ~KLBankSelectDelegate() = default;
    virtual void selectBank(const std::shared_ptr<BankEntity>& bank) = 0;
};

// A bank's row (nib "BankCell", reuse identifier "bankCell").
class BankCell : public UITableViewCell {
public:
    static constexpr const char* kIdentifier = "bankCell";
    std::weak_ptr<UIImageView> bankImage;
    std::weak_ptr<UILabel> bankNameLabel;
};

class KLBankSelectionViewController : public KLBaseController, public UITableViewDataSource, public UITableViewDelegate {
public:
    // The list's cache age: 30 days.
    static constexpr std::int32_t kBankListMaxAge = 2592000;
    static constexpr const char* kBankListPath = "V3/Common/getBankList";

    void setDelegate(const std::shared_ptr<KLBankSelectDelegate>& delegate) { delegate_ = delegate; }
    const std::vector<std::shared_ptr<BankEntity>>& banks() const { return banks_; }

    void viewDidLoad() override;
    void initTableView();
    void httpRequest();
    void backButtonClick();

    // The bank list through the 30-day cache; `done` gets the banks of a code-0 reply (else
    // nothing: a reply with another code has its message shown).
    static void loadBankList(const std::shared_ptr<NSObject>& owner,
                             std::function<void(const std::vector<std::shared_ptr<BankEntity>>&)> done);

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    // Not retained, as the form that opens the list owns it through its navigation.
    std::weak_ptr<KLBankSelectDelegate> delegate_;
    std::vector<std::shared_ptr<BankEntity>> banks_;
    std::shared_ptr<UITableView> tableView_;
};
