/*
 * Declares the form controller and the delegate through which it talks to its owner. The
 * controller is its own table data source, table delegate and text field delegate, so cell
 * building and editing work on the same private state. That state comes in pairs: strings hold the
 * values, and field pointers refer to the cells that display them.
 */
#pragma once
// The Alipay withdrawal form ("其他提现方式", storyboard "KLDrawAccount", scene "KLAlipay"): the
// account (masked while not edited), the payee (locked when the saved account says so) and the
// amount. Each change of the three fields reports the amount rule to the delegate, which
// enables this screen's "提交"; leaving the screen reports `bottomButtonClickedAtAlipay`.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/UITextField.h"
#include "ui/screens/KLBaseController.h"

class AliapydrawEntity;
class NSNotification;
class UILabel;

// Both calls are pure virtual, so an owner has to handle the submit state as well as the departure
// from the form.
class KLAlipayControllerDelegate {
public:
    virtual ~KLAlipayControllerDelegate() = default;
    virtual void righteBtnIsEnableAtAlipayController(bool enable) = 0;
    virtual void bottomButtonClickedAtAlipay() = 0;
};

class KLAlipayController : public KLBaseController,
                           public UITableViewDataSource,
                           public UITableViewDelegate,
                           public UITextFieldDelegate {
public:
    ~KLAlipayController() override;

    // Returns a temporary strong reference, or null once the delegate has gone; callers test it
    // before use.
    std::shared_ptr<KLAlipayControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLAlipayControllerDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<AliapydrawEntity>& alipayEntity() const { return alipayEntity_; }
    // Just stores the entity. The form's strings change when `returnAlipayNameAndNum` runs, which
    // `viewDidLoad` does once.
    void setAlipayEntity(const std::shared_ptr<AliapydrawEntity>& entity) { alipayEntity_ = entity; }

    // This and the next two accessors return null until the table has built the matching row, and
    // may return another field after a rebuild.
    const std::shared_ptr<UITextField>& accountNum() const { return accountNum_; }
    const std::shared_ptr<UITextField>& name() const { return name_; }
    const std::shared_ptr<UITextField>& money() const { return money_; }
    // The unmasked account, updated from the field when its editing ends.
    const std::string& alipayNum() const { return alipayNum_; }
    const std::string& alipayName() const { return alipayName_; }
    const std::shared_ptr<UILabel>& drawNotice() const { return drawNotice_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void returnAlipayNameAndNum();
    void loadFootView();
    void drawRule();
    static std::string handerAlipayNumWithStr(const std::string& account);
    static bool isPureNumandCharacters(const std::string& text);
    // Returns whether the form can be submitted and, as a side effect, rewrites the footer notice.
    bool checkAllTextFieldHasContent();
    void textFieldChanged(const std::shared_ptr<NSNotification>& notification);
    void keyboardWillChangeFrame(const std::shared_ptr<NSNotification>& notification);
    void serviceBtnClick();

    // Table.
    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<CGFloat> tableViewHeightForFooterInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

    // Fields.
    void textFieldDidBeginEditing(const UITextFieldRef& field) override;
    void textFieldDidEndEditing(const UITextFieldRef& field) override;
    std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef& field, NSRange range,
                                                                              const std::string& string) override;

private:
    bool nameLocked() const;

    // Weak, so that the form does not keep its owner alive.
    std::weak_ptr<KLAlipayControllerDelegate> delegate_;
    std::shared_ptr<AliapydrawEntity> alipayEntity_;
    std::shared_ptr<UITableView> tableView_;
    UIViewRef serviceView_;
    std::shared_ptr<UITextField> accountNum_;
    std::shared_ptr<UITextField> name_;
    std::shared_ptr<UITextField> money_;
    std::string alipayNum_;
    std::string alipayName_;
    // Typed amount, kept outside the cell so that a rebuilt row can show it again.
    std::string moneyText_;
    std::shared_ptr<UILabel> drawNotice_;
    // The field that most recently began editing; it is not cleared when editing ends.
    std::shared_ptr<UITextField> currentTF_;
    // Last reported keyboard frame, a zero rectangle until the first one arrives.
    CGRect keyboardRect_ = CGRectZero;
};
