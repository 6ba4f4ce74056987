#pragma once
// "申诉详情": the blocked driver's one appeal. Without a record it is a form (the number of
// ticked orders and an explanation of at least 7 characters, sent once with "提交"); with a
// record it shows the orders named, the explanation and the status row of the record's state,
// and in state 2 the agree button that accepts the service's finding. Each accepted reply's
// record replaces the one shown. After a submit the back arrow returns to the driver home.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/table/UITableView.h"
#include "ratings/KLAppealScreen.h"
#include "ui/KLAlertView.h"
#include "ui/KLTextViewTableViewCell.h"

class UIButton;
class UIImageView;
class UILabel;

class KLAppealStatusTableViewCell : public UITableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "appealStatusCell";
    static constexpr CGRect kIconFrame{{15, 15}, {20, 20}};
    static constexpr const char* kLaidOutIcon = "icon_appeal_waiting_orange";
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    std::weak_ptr<UIView> statusView;
    std::weak_ptr<UIImageView> statusImageView;
    std::weak_ptr<UILabel> statusTitle;
    std::weak_ptr<UILabel> label1;
    std::weak_ptr<UILabel> label2;
    std::weak_ptr<UILabel> label3;
};

// What the status row shows for a record: nullopt clears a label; an icon of nullopt keeps the
// laid-out one, an empty icon collapses it.
struct KLAppealStatus {
    std::optional<std::string> title, label1, label2, label3;
    std::optional<std::string> icon;
};

class KLAppearInfoViewController : public KLAppealScreen,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public KLAlertDelegate,
                                   public TextViewCellDelegate {
public:
    enum AlertTag : long { kSubmitAlert = 0, kAgreeAlert = 1 };

    static KLAppealStatus statusOf(const DriverComplaintEntity& record);
    // The values of the selection, each ended by ";", the last ";" removed.
    static std::string rideIdsOf(const KLAppealSelection& selection);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void willGoBack() override;

    void setSelectedItems(const std::shared_ptr<KLAppealSelection>& items) { selectedItems_ = items; }
    const std::shared_ptr<KLAppealSelection>& selectedItems() const { return selectedItems_; }

    // "提交" and the agree button: each asks first.
    void submitAction();
    void agreeAction();
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;
    void textViewDidChange(const UITextViewRef& textView) override;

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

    std::weak_ptr<UITableView> tableView;
    std::weak_ptr<UIButton> agreeBtn;
    const std::shared_ptr<UIButton>& submitButton() const { return submitButton_; }
    bool submitted() const { return submitted_; }
    std::string explanation() const;

private:
    void postSubmit();
    void postAgree();
    void takeReply(const std::shared_ptr<NSObject>& model);
    void hideAgreeUnlessAwaited();
    void endEditing();

    std::shared_ptr<KLAppealSelection> selectedItems_;
    std::shared_ptr<KLTextViewTableViewCell> textCell_;
    std::shared_ptr<UIButton> submitButton_;
    bool submitted_ = false;
};
