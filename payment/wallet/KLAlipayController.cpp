/*
 * Runs a three-field withdrawal form as a table whose cells supply the text fields. Saved account
 * data is copied into strings when the view loads, the cells are filled from those strings, and
 * edits are written back to them, so a rebuilt row can show its value again. Building a row also
 * stores its field in `accountNum_`, `name_` or `money_`, which the text, focus and validation
 * handlers use to tell the fields apart. Text changes lead through `checkAllTextFieldHasContent`
 * to the delegate, which learns whether the form may be submitted. Set the entity before the view
 * loads if its values are to appear.
 */
#include "payment/wallet/KLAlipayController.h"

#include "core/model/AliapydrawEntity.h"
#include "payment/wallet/DrawFormParts.h"
#include "payment/wallet/KLDrawAccountNormalCell.h"
#include "payment/wallet/WithdrawRules.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/KeyboardController.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLAlipayController) {}

namespace {

enum AlipayRow { AlipayAccountRow, AlipayPayeeRow, AlipayAmountRow };

// Both cell building and row selection use this mapping, so it must agree with the row counts:
// section 0 holds account and payee, section 1 the amount. Section 0, row 1 gives the payee.
AlipayRow alipayRowAt(const NSIndexPath& indexPath) {
    if (indexPath.section() == 1) return AlipayAmountRow;
    return indexPath.row() == 0 ? AlipayAccountRow : AlipayPayeeRow;
}

}  // namespace

KLAlipayController::~KLAlipayController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void KLAlipayController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    content->setBackgroundColor(KLPalette::pageBackground());
    setAutomaticallyAdjustsScrollViewInsets(false);
    // The saved values must be in place before the table asks for its cells, since the rows are
    // filled from them.
    returnAlipayNameAndNum();

    // No service button on this screen: the way back to the card is the back arrow.
    serviceView_ = alloc<UIView>();
    serviceView_->initWithFrame(CGRectMake(0, content->bounds().size.height, content->bounds().size.width, 0));
    serviceView_->setBackgroundColor(KLPalette::pageBackground());
    content->addSubview(serviceView_);

    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(content->bounds(), UITableViewStylePlain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(KLPalette::pageBackground());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    tableView_->setKeyboardDismissMode(UIScrollViewKeyboardDismissModeOnDrag);
    tableView_->registerNibForCellReuseIdentifier(KLDrawAccountNormalCell::kIdentifier, KLDrawAccountNormalCell::kIdentifier);
    tableView_->setDataSource(self<KLAlipayController>());
    tableView_->setDelegate(self<KLAlipayController>());
    content->addSubview(tableView_);
    // This has to follow the creation of `tableView_`, because the footer is attached to it.
    loadFootView();

    auto center = NSNotificationCenter::defaultCenter();
    center->addObserver(self(), SEL("keyboardWillChangeFrame:", &KLAlipayController::keyboardWillChangeFrame),
                        UIKeyboardWillChangeFrameNotification, nullptr);
    // With no object given, this hears text changes from any text field in the app;
    // `textFieldChanged` filters out the foreign ones.
    center->addObserver(self(), SEL("textFieldChanged:", &KLAlipayController::textFieldChanged),
                        UITextFieldTextDidChangeNotification, nullptr);
}

void KLAlipayController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    if (auto d = delegate()) d->bottomButtonClickedAtAlipay();
}

// An empty saved value leaves the current string as it is. Mind the names: `accountName` fills the
// payee row, while `alipay_account_name` fills the account row.
void KLAlipayController::returnAlipayNameAndNum() {
    if (!alipayEntity_) return;
    if (!alipayEntity_->accountName.empty()) alipayName_ = alipayEntity_->accountName;
    if (!alipayEntity_->alipay_account_name.empty()) alipayNum_ = alipayEntity_->alipay_account_name;
}

// Keeps the footer's notice label, into which `checkAllTextFieldHasContent` writes the result of
// the amount check.
void KLAlipayController::loadFootView() {
    auto footer = DrawFormParts::makeFooter(contentView()->bounds().size.width, self(), SEL("drawRule", &KLAlipayController::drawRule));
    drawNotice_ = footer.notice;
    tableView_->setTableFooterView(footer.view);
}

void KLAlipayController::drawRule() { DrawFormParts::openRulePage(self<UIViewController>()); }

std::string KLAlipayController::handerAlipayNumWithStr(const std::string& account) { return WithdrawRules::maskAlipayAccount(account); }

bool KLAlipayController::isPureNumandCharacters(const std::string& text) { return WithdrawRules::isPureNumandCharacters(text); }

// Without a saved entity the name stays editable; with one, a `nameChangeEnable` of 0 locks it.
bool KLAlipayController::nameLocked() const { return alipayEntity_ && alipayEntity_->nameChangeEnable == 0; }

// The amount check comes first, so its notice appears even while the account or payee is still
// empty. The fields are null until their rows have been built, and a missing field counts as not
// filled in. The account is tested just for being non-empty, so it makes no difference whether the
// field shows the masked or the full text.
bool KLAlipayController::checkAllTextFieldHasContent() {
    if (drawNotice_) drawNotice_->setText("");
    const std::string amount = money_ ? money_->text() : std::string();
    const auto check = WithdrawRules::checkAmount(amount, WithdrawRules::currentBalance(), WithdrawRules::currentUserIsCertifiedDriver());
    if (drawNotice_) drawNotice_->setText(check.notice);
    if (!check.passes) return false;
    return accountNum_ && !accountNum_->text().empty() && name_ && !name_->text().empty() && !amount.empty();
}

void KLAlipayController::textFieldChanged(const std::shared_ptr<NSNotification>& notification) {
    const NSObject* field = notification ? notification->object().get() : nullptr;
    // Compares object identity with the three current fields. A notification without an object is
    // dropped here too, which also keeps it from matching a field pointer that is still null.
    if (!field || (field != accountNum_.get() && field != name_.get() && field != money_.get())) return;
    // The amount is saved on each change, so the cell can be filled with it again if the row is
    // rebuilt.
    if (field == money_.get()) moneyText_ = money_->text();
    if (auto d = delegate()) d->righteBtnIsEnableAtAlipayController(checkAllTextFieldHasContent());
}

void KLAlipayController::keyboardWillChangeFrame(const std::shared_ptr<NSNotification>& notification) {
    // If the notification yields no frame, the last known keyboard rectangle stays in use.
    if (auto frame = DrawFormParts::keyboardEndFrame(notification)) keyboardRect_ = *frame;
    DrawFormParts::updateTableView(tableView_, currentTF_, keyboardRect_);
}

void KLAlipayController::serviceBtnClick() {
    if (auto d = delegate()) d->bottomButtonClickedAtAlipay();
}

std::optional<NSInteger> KLAlipayController::numberOfSectionsInTableView(const UITableViewRef&) { return 2; }

NSInteger KLAlipayController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) { return section == 0 ? 2 : 1; }

UITableViewCellRef KLAlipayController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KLDrawAccountNormalCell>(
        tableView->dequeueReusableCellWithIdentifier(KLDrawAccountNormalCell::kIdentifier, indexPath));
    if (!cell) return alloc<UITableViewCell>();
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    auto field = cell->rightField;
    // Dequeued cells may have served another row, so delegate, interaction and keyboard type are
    // reset before the switch applies the exceptions of this row. Without the reset, a field
    // locked for the payee could come back locked elsewhere.
    field->setDelegate(self<KLAlipayController>());
    field->setUserInteractionEnabled(true);
    field->setKeyboardType(UIKeyboardTypeDefault);
    switch (alipayRowAt(indexPath)) {
        case AlipayAccountRow:
            // Only the displayed text is masked; `alipayNum_` keeps the full account.
            cell->configCellWithLeftTitle("支付宝账号", "请输入支付宝账号", handerAlipayNumWithStr(alipayNum_));
            cell->setHasTopLine(true);
            // A rebuilt row may use a different cell, so the stored pointer is renewed each time;
            // a stale one would make the identity checks in the handlers miss the visible field.
            accountNum_ = field;
            break;
        case AlipayPayeeRow:
            cell->configCellWithLeftTitle("收款人姓名", "请输入开户人姓名", alipayName_);
            cell->setHasTopLine(false);
            if (nameLocked()) field->setUserInteractionEnabled(false);
            name_ = field;
            break;
        case AlipayAmountRow:
            cell->configCellWithLeftTitle("提现金额(元)",
                                          WithdrawRules::balanceText("可提现金额%.2f元"),
                                          moneyText_);
            cell->setHasTopLine(true);
            field->setKeyboardType(UIKeyboardTypeDecimalPad);
            money_ = field;
            break;
    }
    return cell;
}

std::optional<CGFloat> KLAlipayController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return KLDrawAccountNormalCell::kRowHeight;
}

std::optional<CGFloat> KLAlipayController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) { return 10; }

std::optional<CGFloat> KLAlipayController::tableViewHeightForFooterInSection(const UITableViewRef&, NSInteger) { return 0; }

void KLAlipayController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    switch (alipayRowAt(indexPath)) {
        case AlipayAccountRow: if (accountNum_) accountNum_->becomeFirstResponder(); break;
        case AlipayPayeeRow: if (name_) name_->becomeFirstResponder(); break;
        case AlipayAmountRow: if (money_) money_->becomeFirstResponder(); break;
    }
}

void KLAlipayController::textFieldDidBeginEditing(const UITextFieldRef& field) {
    currentTF_ = field;
    // Swaps the masked text for the full account, so that the user edits the real value and the
    // mask is not read back when editing ends.
    if (field == accountNum_ && !alipayNum_.empty()) field->setText(alipayNum_);
    // Focus and keyboard frame can change independently, so both this handler and
    // `keyboardWillChangeFrame` update the table.
    DrawFormParts::updateTableView(tableView_, currentTF_, keyboardRect_);
}

void KLAlipayController::textFieldDidEndEditing(const UITextFieldRef& field) {
    if (field == accountNum_) {
        // The string must be stored before the reload, because the rebuilt cell takes its text
        // from it. The reload then puts the mask back.
        alipayNum_ = field->text();
        tableView_->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(0, 0)}, UITableViewRowAnimationNone);
    } else if (field == name_) {
        alipayName_ = field->text();
        tableView_->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(1, 0)}, UITableViewRowAnimationNone);
    }
}

std::optional<bool> KLAlipayController::textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef& field,
                                                                                              NSRange range,
                                                                                              const std::string& string) {
    // The amount and the payee have their own input rules, the payee with a length limit specific
    // to this form; the account accepts any edit.
    if (field == money_) return WithdrawRules::amountChangeAllowed(field, range, string);
    if (field == name_) return WithdrawRules::nameChangeAllowed(field, range, string, WithdrawRules::kAlipayNameLimit);
    return true;
}
