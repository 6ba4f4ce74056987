#pragma once
// The fast review form: seven fields of the driving licence and the vehicle licence in three
// groups, sent with "V3/BookingDriver/perfectDriverAuthInfo" so that the operator can review
// ahead of the photos. Two modes, set by the opener:
//   toValidatePhoto set    "认证资料": "跳过" and "下一步>>" under the last group; after a
//                          successful submit the photo certification screen follows;
//   not set                "快速审核通道" with "提交" in the bar; after a successful submit the
//                          delegate is told and the form closes.
//
// The values are kept as a draft per user in the standard user defaults ("fastVerifiedInfo_"
// + cid), read on every appearance and written on every disappearance, never deleted.
// "fastVerified_" + cid becomes "1" once the driver skips, goes on or submits, and then every
// certification entry goes straight to the photos. A cancelled date picker puts back the
// row's earlier date, so a suggested date the driver never chose is no licence data.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "certification/KLLicenseDatePicker.h"
#include "certification/KLSelectedCell.h"
#include "certification/KLSelfInfoCellFM.h"
#include "platform/foundation/values/Value.h"
#include "ui/KLAlertView.h"
#include "ui/controls/KLSelfInfoPickerView.h"
#include "ui/screens/KLBaseTableController.h"

class UIButton;

class KLFastVerifiedApproachDelegate {
public:
    virtual ~KLFastVerifiedApproachDelegate() = default;
    virtual void didFinishVerified() = 0;
};

class KLFastVerifiedApproachController : public KLBaseTableController,
                                         public KLEditInputCellDelegate,
                                         public KLLicenseDatePickerDelegate,
                                         public KLSelfInfoPickerViewDelegate,
                                         public KLAlertDelegate {
public:
    static constexpr long kConfirmAlertTag = 1;
    static constexpr long kBackAlertTag = 2;
    static constexpr CGFloat kPickerHeight = 210;

    // Dialog texts.
    static constexpr const char* kConfirmTitle = "确认提交?";
    static constexpr const char* kConfirmText = "请确认所有资料已准确填写，提交后将不能更改。";
    static constexpr const char* kSaveText = "资料已填写，是否要保存？";

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    std::shared_ptr<KLFastVerifiedApproachDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLFastVerifiedApproachDelegate>& delegate) { delegate_ = delegate; }
    bool toValidatePhoto() const { return toValidatePhoto_; }
    void setToValidatePhoto(bool on) { toValidatePhoto_ = on; }
    // The table style by number, for screens made by class name (1: grouped).
    std::int64_t styleNumber() const { return static_cast<std::int64_t>(style()); }
    void setStyleNumber(std::int64_t style);

    const std::vector<std::vector<KLSelfInfoCellFMRef>>& aryM() const { return aryM_; }
    KLSelfInfoCellFMRef rowWithKey(const std::string& key) const;
    const KLLicenseDatePickerRef& datePicker() const { return datePicker_; }
    const KLSelfInfoCellFMRef& selectedFM() const { return selectedFM_; }
    const std::shared_ptr<UIButton>& submitBtn() const { return submitBtn_; }
    const std::shared_ptr<UIButton>& nextStepBtn() const { return nextStepBtn_; }
    const std::shared_ptr<UIButton>& skipBtn() const { return skipBtn_; }
    const std::shared_ptr<KLSelfInfoPickerView>& licenseValidPicker();
    const UITextFieldRef& hiddenField() const { return hiddenField_; }
    const ValueDictionary& params() const { return params_; }
    // Whether every row shows a value (the buttons follow it).
    bool isComplete() const;

    // Collects the values into params (only the rows that pass unless keepGoing) and returns
    // the message of the last group with a failing row (its first one); empty when all pass.
    std::string checkInfoFormat(bool keepGoing);
    void perfectDriverAuthInfo();

    // Actions.
    void back();
    void submitClicked();
    void skipClicked();
    void nextClicked();

    // Table.
    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<CGFloat> tableViewHeightForFooterInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForFooterInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>& scrollView) override;

    // Delegates.
    void editInputCellDidFinishEditing(const std::shared_ptr<KLEditInputCell>& cell) override;
    void datePickerViewDidSelectedDateStr(const std::shared_ptr<KLLicenseDatePicker>& picker,
                                          const std::optional<std::string>& dateStr) override;
    void cancelBtnDidClickedInPickerView(const std::shared_ptr<KLSelfInfoPickerView>& picker) override;
    void SaveBtnDidClickedInPickerViewAndSelectedString(const std::shared_ptr<KLSelfInfoPickerView>& picker,
                                                       const std::string& selected) override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

    // The user-defaults keys of the current user.
    static std::string draftKey();
    static std::string flagKey();

private:
    void buildRows();
    void readDraft();
    void writeDraft();
    void updateButtons();
    void showConfirm();
    void markFastVerified();
    void pushPhotoScreen();
    static std::string headerText(NSInteger section);

    std::weak_ptr<KLFastVerifiedApproachDelegate> delegate_;
    bool toValidatePhoto_ = false;
    std::vector<std::vector<KLSelfInfoCellFMRef>> aryM_;
    KLLicenseDatePickerRef datePicker_;
    KLSelfInfoCellFMRef selectedFM_;
    std::string dateBeforePicker_;
    std::shared_ptr<UIButton> submitBtn_;
    std::shared_ptr<UIButton> nextStepBtn_;
    std::shared_ptr<UIButton> skipBtn_;
    std::shared_ptr<KLSelfInfoPickerView> licenseValidPicker_;
    UITextFieldRef hiddenField_;
    ValueDictionary params_;
};
