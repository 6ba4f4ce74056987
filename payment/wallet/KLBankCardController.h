/*
 * Declares a form that is its own table's data source and delegate and the text field delegate,
 * and that also receives the results of the two pickers through selectBank and cityDidSelectCity.
 * What the user enters is kept in members that the host reads through const getters when it checks
 * and sends a withdrawal. Control goes back to the host through a weakly held delegate. In the
 * host's setup the delegate and the saved account are set first, and the view is asked for
 * afterwards.
 */
#pragma once
// The bank-card withdrawal form (storyboard "KLDrawAccount", scene "KLBankCard"), shown first
// inside the withdrawal screen: the bank (from the bank list; the saved "bankCid" is looked up
// in it), the branch city (the app's city picker, else the saved "subbankCity"), the card
// number (masked while not edited), the holder (locked when the saved account says so) and the
// amount. Every change reports the enabling rule to the delegate; the service button asks for
// the Alipay way.

#include <memory>
#include <optional>
#include <string>

#include "map/KLCitiesListViewController.h"
#include "payment/wallet/KLBankSelectionViewController.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/UITextField.h"
#include "ui/screens/KLBaseController.h"

class BankEntity;
class NSNotification;
class ProvinceCityEntity;
class UILabel;
class WithdrawEntity;

// Implemented by the hosting screen, KLDrawAccountController. It combines the enable flag with its
// own request-running flag before it touches the submit button, and it answers the bottom button
// by pushing the Alipay form.
class KLBankCardControllerDelegate {
public:
    virtual ~KLBankCardControllerDelegate() = default;
    virtual void rightBtnIsEnableAtBankCardController(bool enable) = 0;
    virtual void bottomButtonClickedAtBankCard() = 0;
};

class KLBankCardController : public KLBaseController,
                             public UITableViewDataSource,
                             public UITableViewDelegate,
                             public UITextFieldDelegate,
                             public KLBankSelectDelegate,
                             public KLAddressSeleteDelegate {
public:
    ~KLBankCardController() override;

    std::shared_ptr<KLBankCardControllerDelegate> delegate() const { return delegate_.lock(); }
    // Kept as a weak pointer because the host owns this form; a strong one would make a cycle and
    // neither object would be freed. The getter returns null once the host is gone.
    void setDelegate(const std::shared_ptr<KLBankCardControllerDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<WithdrawEntity>& drawEntity() const { return drawEntity_; }
    // May be null: the host tests the pointer before it reads nameChangeEnable, and a null account
    // counts as one whose name can be edited.
    void setDrawEntity(const std::shared_ptr<WithdrawEntity>& entity) { drawEntity_ = entity; }

    // Null means no bank is known yet. The host refuses to submit in that state, and otherwise
    // sends the cid of this object as "bank_cid".
    const std::shared_ptr<BankEntity>& bankEntity() const { return bankEntity_; }
    const std::shared_ptr<ProvinceCityEntity>& locationEntity() const { return locationEntity_; }
    // The host checks the length of this string and sends it as "bank_no". It must hold the full
    // number, not the text of cardNum(), which is masked outside editing.
    const std::string& bankNum() const { return bankNum_; }
    const std::string& bankName() const { return bankName_; }
    const std::shared_ptr<UITextField>& cardNum() const { return cardNum_; }
    const std::shared_ptr<UITextField>& cardName() const { return cardName_; }
    const std::shared_ptr<UITextField>& money() const { return money_; }
    const std::shared_ptr<UILabel>& drawNotice() const { return drawNotice_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }

    void viewDidLoad() override;

    void returnBankNameAndNum();
    void loadFootView();
    void drawRule();
    static std::string handerTheBankIdWithStr(const std::string& number);
    void loadBankRequest();
    // Called by the bank list just before it pops itself, so the list is still on the navigation
    // stack while this runs.
    void selectBank(const std::shared_ptr<BankEntity>& bank) override;
    void cityDidSelectCity(const std::shared_ptr<UIViewController>& picker, const Json& city) override;
    // The host also calls this after a failed withdrawal to decide whether submitting may be
    // enabled again, so the answer must be right outside a text change too.
    bool checkAllTextFieldHasContent();
    void deleteCheckBtnEnable();
    void textFieldChanged(const std::shared_ptr<NSNotification>& notification);
    void keyboardWillChangeFrame(const std::shared_ptr<NSNotification>& notification);
    void serviceBtnClick();
    // The city to send: the chosen one, else the saved one.
    std::string subbankCity() const;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<CGFloat> tableViewHeightForFooterInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

    void textFieldDidBeginEditing(const UITextFieldRef& field) override;
    void textFieldDidEndEditing(const UITextFieldRef& field) override;
    std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef& field, NSRange range,
                                                                              const std::string& string) override;

private:
    bool nameLocked() const;

    std::weak_ptr<KLBankCardControllerDelegate> delegate_;
    std::shared_ptr<WithdrawEntity> drawEntity_;
    std::shared_ptr<BankEntity> bankEntity_;
    std::shared_ptr<ProvinceCityEntity> locationEntity_;
    std::shared_ptr<UITableView> tableView_;
    UIViewRef serviceView_;
    std::shared_ptr<UITextField> cardNum_;
    std::shared_ptr<UITextField> cardName_;
    std::shared_ptr<UITextField> money_;
    std::string bankNum_;
    std::string bankName_;
    std::string moneyText_;
    std::shared_ptr<UILabel> drawNotice_;
    std::shared_ptr<UITextField> currentTF_;
    CGRect keyboardRect_ = CGRectZero;
    bool askedForSavedBank_ = false;
};
