/*
 * Runs the bank card withdrawal form: bank and city are chosen on pushed screens, while card
 * number, holder and amount are typed in table cells. The values live in members rather than in
 * the cells, and a choice is shown by reloading the table or the row concerned. Choices and text
 * changes both end in `deleteCheckBtnEnable`, which validates the form and tells the delegate
 * whether it may be submitted. A saved entity supplies starting values; since it identifies the
 * bank by id alone, the bank list is fetched to find the matching entry.
 */
#include "payment/wallet/KLBankCardController.h"

#include "core/model/ProvinceCityEntity.h"
#include "core/model/WithdrawEntity.h"
#include "map/KLNormalCityAddressController.h"
#include "payment/wallet/BankEntity.h"
#include "payment/wallet/DrawFormParts.h"
#include "payment/wallet/KLDrawAccountNormalCell.h"
#include "payment/wallet/WithdrawRules.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/KeyboardController.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLBankCardController) {}

namespace {

// The order matters: `bankCardRowAt` casts a row number of section 0 straight to this enum, so the
// first four values must follow the order on screen.
enum BankCardRow { BankRow, CityRow, CardRow, HolderRow, AmountRow };

BankCardRow bankCardRowAt(const NSIndexPath& indexPath) {
    if (indexPath.section() == 1) return AmountRow;
    // Row 2 becomes `CardRow`; a row beyond 3 is clamped to `HolderRow` and so cannot turn into
    // `AmountRow`.
    return static_cast<BankCardRow>(std::min<NSInteger>(indexPath.row(), HolderRow));
}

constexpr CGFloat kServiceHeight = 60;

}  // namespace

KLBankCardController::~KLBankCardController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void KLBankCardController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    const CGRect bounds = content->bounds();
    content->setBackgroundColor(KLPalette::pageBackground());
    // Runs before the table exists, so that the first cells already find the saved holder and card
    // number.
    returnBankNameAndNum();
    setAutomaticallyAdjustsScrollViewInsets(false);

    serviceView_ = alloc<UIView>();
    // The strip takes the bottom 60 points and the table the rest: with a content height of 600
    // the strip starts at y 540 and the table is 540 high. The flexible top margin keeps the strip
    // at the bottom when the content is resized.
    serviceView_->initWithFrame(CGRectMake(0, bounds.size.height - kServiceHeight, bounds.size.width, kServiceHeight));
    serviceView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    serviceView_->setBackgroundColor(KLPalette::pageBackground());
    auto other = UIButton::buttonWithType(UIButtonTypeCustom);
    other->setFrame(CGRectMake(0, 10, bounds.size.width, 40));
    other->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    other->setTitle("其他提现方式", UIControlStateNormal);
    other->setTitleColor(KLPalette::accent(), UIControlStateNormal);
    other->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    other->addTarget(self(), SEL("serviceBtnClick", &KLBankCardController::serviceBtnClick), UIControlEventTouchUpInside);
    serviceView_->addSubview(other);
    content->addSubview(serviceView_);

    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(CGRectMake(0, 0, bounds.size.width, bounds.size.height - kServiceHeight), UITableViewStylePlain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(KLPalette::pageBackground());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    tableView_->setKeyboardDismissMode(UIScrollViewKeyboardDismissModeOnDrag);
    // Two cell kinds are needed: one for the rows that open a picker, the other for the rows with
    // an editable field.
    tableView_->registerNibForCellReuseIdentifier(KLDrawAccountTableViewCell::kNibName, KLDrawAccountTableViewCell::kIdentifier);
    tableView_->registerNibForCellReuseIdentifier(KLDrawAccountNormalCell::kIdentifier, KLDrawAccountNormalCell::kIdentifier);
    tableView_->setDataSource(self<KLBankCardController>());
    tableView_->setDelegate(self<KLBankCardController>());
    content->addSubview(tableView_);
    loadFootView();

    auto center = NSNotificationCenter::defaultCenter();
    // Neither observer is tied to a particular object, so `textFieldChanged` has to sort out
    // fields that belong to other screens.
    center->addObserver(self(), SEL("keyboardWillChangeFrame:", &KLBankCardController::keyboardWillChangeFrame),
                        UIKeyboardWillChangeFrameNotification, nullptr);
    center->addObserver(self(), SEL("textFieldChanged:", &KLBankCardController::textFieldChanged),
                        UITextFieldTextDidChangeNotification, nullptr);
}

// An empty saved holder name leaves the current one in place, but the card number is replaced even
// by an empty one. Calling this again after the user has typed would therefore discard the typed
// number.
void KLBankCardController::returnBankNameAndNum() {
    if (!drawEntity_) return;
    if (!drawEntity_->accountName.empty()) bankName_ = drawEntity_->accountName;
    bankNum_ = drawEntity_->bankCardNo;
}

void KLBankCardController::loadFootView() {
    auto footer = DrawFormParts::makeFooter(contentView()->bounds().size.width, self(), SEL("drawRule", &KLBankCardController::drawRule));
    drawNotice_ = footer.notice;
    tableView_->setTableFooterView(footer.view);
}

void KLBankCardController::drawRule() { DrawFormParts::openRulePage(self<UIViewController>()); }

// Used for display alone; `bankNum_` keeps the full number.
std::string KLBankCardController::handerTheBankIdWithStr(const std::string& number) { return WithdrawRules::maskBankCard(number); }

// Finds the bank entry for the saved bank id. It is called while the bank row is being built,
// possibly many times, so a flag stops a second request while one is pending. The callbacks hold
// the form weakly, so a slow reply does not keep a closed form alive.
void KLBankCardController::loadBankRequest() {
    if (askedForSavedBank_) return;
    askedForSavedBank_ = true;
    std::weak_ptr<KLBankCardController> weak = weakSelf<KLBankCardController>();
    KLBankSelectionViewController::loadBankList(self(), [weak](const std::vector<std::shared_ptr<BankEntity>>& banks) {
        auto me = weak.lock();
        if (!me) return;
        // A cached reply answers at once, while the row is still being built: rebuild after it.
        dispatch_async(dispatch_get_main_queue(), [weak, banks] {
            auto form = weak.lock();
            if (!form) return;
            // Cleared before the search, so if no bank matches, the next build of the bank row may
            // ask again.
            form->askedForSavedBank_ = false;
            // The user may have picked a bank while the request was running; that choice wins over
            // the saved one.
            if (form->bankEntity_ || !form->drawEntity_) return;
            for (const auto& bank : banks) {
                if (bank && bank->cid == form->drawEntity_->bankCid) {
                    form->bankEntity_ = bank;
                    // `bankEntity_` is set before the reload, so the rebuilt bank row shows the
                    // bank and does not start another request.
                    form->tableView_->reloadData();
                    form->deleteCheckBtnEnable();
                    return;
                }
            }
        });
    });
}

// A null bank clears the choice; the rebuilt row then looks up the saved bank again if the entity
// names one.
void KLBankCardController::selectBank(const std::shared_ptr<BankEntity>& bank) {
    bankEntity_ = bank;
    tableView_->reloadData();
    deleteCheckBtnEnable();
}

void KLBankCardController::cityDidSelectCity(const std::shared_ptr<UIViewController>& picker, const Json& city) {
    // The picker is popped just when it is the top screen, so that a late or repeated call does
    // not remove a different one.
    if (auto navigation = navigationController(); navigation && picker && navigation->topViewController() == picker) {
        navigation->popViewControllerAnimated(true);
    }
    NSErrorPtr error;
    // The error is not examined: if this gives null or an entity without a city name,
    // `subbankCity` falls back to the saved city.
    locationEntity_ = ProvinceCityEntity::fromDictionary(city, &error);
    tableView_->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(1, 0)}, UITableViewRowAnimationAutomatic);
    deleteCheckBtnEnable();
}

// A picked city takes precedence over the saved one; with neither, the result is empty and the
// form counts as incomplete.
std::string KLBankCardController::subbankCity() const {
    if (locationEntity_ && !locationEntity_->city_name.empty()) return locationEntity_->city_name;
    return drawEntity_ ? drawEntity_->subbankCity : std::string();
}

bool KLBankCardController::nameLocked() const { return drawEntity_ && drawEntity_->nameChangeEnable == 0; }

// Clears the notice, then shows the one from the amount check, even if other entries are still
// missing. Bank, city and card number are tested through the stored values, holder and amount
// through their fields. Those fields are null until their rows are built, which makes the result
// false.
bool KLBankCardController::checkAllTextFieldHasContent() {
    if (drawNotice_) drawNotice_->setText("");
    const std::string amount = money_ ? money_->text() : std::string();
    const auto check = WithdrawRules::checkAmount(amount, WithdrawRules::currentBalance(), WithdrawRules::currentUserIsCertifiedDriver());
    if (drawNotice_) drawNotice_->setText(check.notice);
    if (!check.passes) return false;
    return bankEntity_ && !subbankCity().empty() && !bankNum_.empty() && cardName_ && !cardName_->text().empty() && !amount.empty();
}

// The common route for reporting the submit state; code that changes a value on this form should
// end here, or the owner's button keeps its former state.
void KLBankCardController::deleteCheckBtnEnable() {
    const bool enable = checkAllTextFieldHasContent();
    if (auto d = delegate()) d->rightBtnIsEnableAtBankCardController(enable);
}

void KLBankCardController::textFieldChanged(const std::shared_ptr<NSNotification>& notification) {
    const NSObject* field = notification ? notification->object().get() : nullptr;
    if (!field || (field != cardNum_.get() && field != cardName_.get() && field != money_.get())) return;
    // Storing the text on each change is right because `textFieldDidBeginEditing` has already
    // replaced the mask with the full number; otherwise masked characters would end up in
    // `bankNum_`.
    if (field == cardNum_.get()) bankNum_ = cardNum_->text();
    if (field == money_.get()) moneyText_ = money_->text();
    deleteCheckBtnEnable();
}

void KLBankCardController::keyboardWillChangeFrame(const std::shared_ptr<NSNotification>& notification) {
    // A notification that yields no frame leaves the previous rectangle in force.
    if (auto frame = DrawFormParts::keyboardEndFrame(notification)) keyboardRect_ = *frame;
    DrawFormParts::updateTableView(tableView_, currentTF_, keyboardRect_);
}

void KLBankCardController::serviceBtnClick() {
    if (auto d = delegate()) d->bottomButtonClickedAtBankCard();
}

std::optional<NSInteger> KLBankCardController::numberOfSectionsInTableView(const UITableViewRef&) { return 2; }

// Bank, city, card and holder share section 0; the amount stands alone in section 1. A new row
// needs changes here, in `BankCardRow` and in the index paths used for reloads.
NSInteger KLBankCardController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) { return section == 0 ? 4 : 1; }

UITableViewCellRef KLBankCardController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    const BankCardRow row = bankCardRowAt(indexPath);
    if (row == BankRow || row == CityRow) {
        auto cell = std::dynamic_pointer_cast<KLDrawAccountTableViewCell>(
            tableView->dequeueReusableCellWithIdentifier(KLDrawAccountTableViewCell::kIdentifier, indexPath));
        if (!cell) return alloc<UITableViewCell>();
        cell->hideArrowImageView(false);
        // These two rows are set by a picker, so their text field is disabled and a tap selects
        // the row instead.
        cell->enableRightContentTF(false);
        if (row == BankRow) {
            cell->configCellWithLeftTitle("银行", "请选择", bankEntity_ ? bankEntity_->bank_name : std::string());
            cell->setHasTopLine(true);
            // Set both ways on purpose: a reused cell could otherwise keep the icon state of an
            // earlier row.
            cell->iconImageView->setHidden(!bankEntity_);
            if (bankEntity_) {
                UIImageView_WebCache::setImageWithURL(cell->iconImageView, bankEntity_->logo_image_url, UIImage::imageNamed("icon_home"));
            } else if (drawEntity_ && !drawEntity_->bankCid.empty()) {
                loadBankRequest();
            }
        } else {
            cell->configCellWithLeftTitle("开户行所在地", "请选择", subbankCity());
            cell->setHasTopLine(false);
            cell->iconImageView->setHidden(true);
        }
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KLDrawAccountNormalCell>(
        tableView->dequeueReusableCellWithIdentifier(KLDrawAccountNormalCell::kIdentifier, indexPath));
    if (!cell) return alloc<UITableViewCell>();
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    auto field = cell->rightField;
    field->setDelegate(self<KLBankCardController>());
    // Restores the defaults on a possibly reused cell before the switch changes them; the holder
    // row may lock the field and needs the ordinary keyboard.
    field->setUserInteractionEnabled(true);
    field->setKeyboardType(UIKeyboardTypeDecimalPad);
    cell->setHasTopLine(row == AmountRow);
    switch (row) {
        case CardRow:
            cell->configCellWithLeftTitle("储蓄卡号", "请输入储蓄卡号", handerTheBankIdWithStr(bankNum_));
            cardNum_ = field;
            break;
        case HolderRow:
            field->setKeyboardType(UIKeyboardTypeDefault);
            if (nameLocked()) {
                field->setUserInteractionEnabled(false);
                // While the name is locked, the saved value replaces whatever `bankName_` holds,
                // even if it is empty. Reading `drawEntity_` needs no extra check, because
                // `nameLocked` is true only when it exists.
                bankName_ = drawEntity_->accountName;
            }
            cell->configCellWithLeftTitle("开户人姓名", "请输入开户人姓名", bankName_);
            // Renewed with each build, as the field may belong to another cell than before; the
            // handlers compare against this pointer.
            cardName_ = field;
            break;
        // The picker rows returned earlier, so the amount is the one row left for this branch.
        default:
            cell->configCellWithLeftTitle("提现金额(元)",
                                          WithdrawRules::balanceText("当前可提现%.2f元"),
                                          moneyText_);
            money_ = field;
            break;
    }
    return cell;
}

std::optional<CGFloat> KLBankCardController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return KLDrawAccountNormalCell::kRowHeight;
}

std::optional<CGFloat> KLBankCardController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) { return 10; }

std::optional<CGFloat> KLBankCardController::tableViewHeightForFooterInSection(const UITableViewRef&, NSInteger) { return 0; }

void KLBankCardController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    // The form is a child of the withdrawal screen: pushes go through that screen's navigation.
    auto navigation = navigationController();
    switch (bankCardRowAt(indexPath)) {
        case BankRow: {
            auto list = alloc<KLBankSelectionViewController>();
            list->init();
            list->setDelegate(self<KLBankCardController>());
            // Without a navigation controller the tap has no visible effect: the new list is
            // dropped at the end of the block.
            if (navigation) navigation->pushViewController(list, true);
            break;
        }
        case CityRow: {
            auto picker = alloc<KLNormalCityAddressController>();
            picker->init();
            picker->setDelegate(self<KLBankCardController>());
            if (navigation) navigation->pushViewController(picker, true);
            break;
        }
        case CardRow: if (cardNum_) cardNum_->becomeFirstResponder(); break;
        // A locked holder field has its interaction switched off, so selecting the row must not
        // focus it either.
        case HolderRow: if (cardName_ && !nameLocked()) cardName_->becomeFirstResponder(); break;
        case AmountRow: if (money_) money_->becomeFirstResponder(); break;
    }
}

void KLBankCardController::textFieldDidBeginEditing(const UITextFieldRef& field) {
    currentTF_ = field;
    // Shows the full number for editing in place of the mask; with no number stored, the field
    // becomes empty.
    if (field == cardNum_) field->setText(bankNum_);
}

void KLBankCardController::textFieldDidEndEditing(const UITextFieldRef& field) {
    if (field == cardNum_) {
        // Store first, then reload: the rebuilt cell masks what is in `bankNum_`. Row 2 of section
        // 0 is the card row.
        bankNum_ = field->text();
        tableView_->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(2, 0)}, UITableViewRowAnimationNone);
    } else if (field == cardName_) {
        // No reload is needed here, since the holder name is displayed just as it was typed.
        bankName_ = field->text();
    }
}

std::optional<bool> KLBankCardController::textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef& field,
                                                                                                NSRange range,
                                                                                                const std::string& string) {
    // The amount and the holder go through shared input rules, the holder with this form's own
    // length limit; the card number accepts any edit.
    if (field == money_) return WithdrawRules::amountChangeAllowed(field, range, string);
    if (field == cardName_) return WithdrawRules::nameChangeAllowed(field, range, string, WithdrawRules::kBankNameLimit);
    return true;
}
