/*
 * Hosts the two withdrawal forms and turns whichever is active into one request. The bank form is
 * embedded as a child, while the Alipay form is pushed as a page of its own; selectedIndex_ says
 * which one the shared submit action reads. A tap goes through comit, the checks of that form, its
 * parameters and then sendWithdrawal, which ends in the success page or in a message with the form
 * usable again. submitting_ spans the time from sending to the reply and holds back both a second
 * tap and the forms' enable reports.
 */
#include "payment/wallet/KLDrawAccountController.h"

#include "core/api/HttpManager.h"
#include "core/model/AliapydrawEntity.h"
#include "core/model/WithdrawEntity.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "payment/wallet/BankEntity.h"
#include "payment/wallet/DrawSuccessView.h"
#include "payment/wallet/KLDrawSuccessMessageEntity.h"
#include "payment/wallet/WithdrawRules.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLDrawAccountController) {}

namespace {

// Registers both scenes as factories during static setup. The names must match the ones
// viewDidLoad asks for, since it uses the resulting controllers directly.
[[maybe_unused]] const bool kDrawAccountStoryboardRegistered = [] {
    platform::registerStoryboard("KLDrawAccount")
        .scene("KLBankCard", [] { return alloc<KLBankCardController>(); })
        .scene("KLAlipay", [] { return alloc<KLAlipayController>(); });
    return true;
}();

constexpr CGFloat kSuccessHeight = 305;

}  // namespace

void KLDrawAccountController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("提现");
    auto storyboard = UIStoryboard::storyboardWithName("KLDrawAccount", nullptr);
    alipay_ = std::dynamic_pointer_cast<KLAlipayController>(storyboard->instantiateViewControllerWithIdentifier("KLAlipay"));
    alipay_->setTitle("其他提现方式");
    alipay_->setDelegate(self<KLDrawAccountController>());
    alipay_->setAlipayEntity(alipayEntity_);

    bank_ = std::dynamic_pointer_cast<KLBankCardController>(storyboard->instantiateViewControllerWithIdentifier("KLBankCard"));
    // The delegate and the saved account go in before addChild, which asks for the form's view and
    // so makes it load. A form loaded earlier would set itself up without them.
    bank_->setDelegate(self<KLDrawAccountController>());
    bank_->setDrawEntity(drawEntity_);
    addBank();
    addChild(bank_);

    // Built here but not added to the screen; it comes on top of the form once a withdrawal has
    // succeeded.
    backView_ = alloc<UIScrollView>();
    backView_->initWithFrame(contentView()->bounds());
    backView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    backView_->setBackgroundColor(KLPalette::pageBackground());

    ZBNavigationController::setNavigationBarLeftItem(ZBNavigationController::LeftItemBack, self<UIViewController>(),
                                                     SEL("goBack", &KLBaseController::goBack));
    submit_ = alloc<KLBarButtonItem>();
    submit_->initWithTitle("提交", KLBarButtonItem::kFilledStyle, self(), SEL("comit", &KLDrawAccountController::comit));
    // Starts disabled and stays so until the bank form reports that its fields allow submitting.
    submit_->setEnable(false);
    setRightItem(submit_);
}

// selectedIndex_ is 1 for the bank form and 0 for the Alipay form; comit, submitItem,
// sendWithdrawal and withdrawalEnded all branch on it.
void KLDrawAccountController::addBank() { selectedIndex_ = 1; }

void KLDrawAccountController::addAlipay() {
    selectedIndex_ = 0;
    // The pushed page shows its own navigation item, so it needs its own submit button. It is made
    // on the first visit and kept afterwards, so a later visit does not reset its enabled state.
    if (!alipay_->rightItem()) {
        auto item = alloc<KLBarButtonItem>();
        item->initWithTitle("提交", KLBarButtonItem::kFilledStyle, self(), SEL("comit", &KLDrawAccountController::comit));
        item->setEnable(false);
        alipay_->setRightItem(item);
    }
    if (auto navigation = navigationController()) navigation->pushViewController(alipay_, true);
}

// Follows the containment order of UIKit: register the child, add its view, then tell it that the
// move is done. The flexible mask keeps the child as large as contentView when that resizes.
void KLDrawAccountController::addChild(const std::shared_ptr<UIViewController>& child) {
    addChildViewController(child);
    auto view = child->view();
    view->setFrame(contentView()->bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(view);
    child->didMoveToParentViewController(self<UIViewController>());
}

// Returns the button of the active form, or null when that form or its button does not exist yet,
// so callers test the result.
std::shared_ptr<KLBarButtonItem> KLDrawAccountController::submitItem() const {
    if (selectedIndex_ == 0) return alipay_ ? alipay_->rightItem() : nullptr;
    return submit_;
}

void KLDrawAccountController::comit() {
    // Both submit buttons lead here. A tap that slips in while a request runs is dropped, so one
    // form cannot be sent twice at once.
    if (submitting_) return;
    if (selectedIndex_ == 1) {
        // Ending the edit first lets the fields' end-of-editing callbacks run before the checks
        // read the values.
        view()->endEditing(true);
        if (checkTheBankInput()) loadBankDrawRequestWithPassWord();
    } else if (selectedIndex_ == 0) {
        alipay_->view()->endEditing(true);
        if (checkTheAlipayInput()) loadAlipayDrawRequestWithPassWord();
    }
}

void KLDrawAccountController::alertMessage(const std::string& message) { KLNotifyView::showMessage(message); }

// Stops at the first problem, shows one message and, for an empty field or an overlong name, moves
// the focus there. True means the form may be sent; the amount is not looked at here but in
// sendWithdrawal.
bool KLDrawAccountController::checkTheAlipayInput() {
    auto account = alipay_->accountNum();
    if (!account || account->text().empty()) {
        alertMessage("支付宝账号没填写");
        if (account) account->becomeFirstResponder();
        return false;
    }
    const std::string& number = alipay_->alipayNum();
    // "a@b" splits into two parts and so must pass the mail check. An account without "@", such as
    // a phone number, stays one part and skips it.
    if (NSString::componentsSeparatedByString(number, "@").size() == 2 && !ApplicationUtils::checkTheEmailStr(number)) {
        alertMessage("请输入正确的支付宝账号");
        return false;
    }
    auto name = alipay_->name();
    if (!name || name->text().empty()) {
        alertMessage("请输入开户人姓名");
        if (name) name->becomeFirstResponder();
        return false;
    }
    // With nameChangeEnable at 0 the holder's name is not the user's to edit, so its length is not
    // judged. It must still be present, which is why the empty test comes first.
    if (alipayEntity_ && alipayEntity_->nameChangeEnable == 0) return true;
    if (WithdrawRules::nameTooLong(name->text(), WithdrawRules::kSubmitNameLimit)) {
        alertMessage("请输入正确的开户人姓名");
        name->becomeFirstResponder();
        return false;
    }
    return true;
}

// Checks in the order bank, city, card number, name, and reports just the first failure. The bank
// and the city are picked, not typed, so no field gets the focus for them.
bool KLDrawAccountController::checkTheBankInput() {
    if (!bank_->bankEntity()) {
        alertMessage("请选择银行");
        return false;
    }
    if (bank_->subbankCity().empty()) {
        alertMessage("请选择银行所在地");
        return false;
    }
    const std::string& number = bank_->bankNum();
    const NSUInteger length = NSString::length(number);
    // Accepts 16 to 19 characters inclusive: 15 or 20 are refused as an incorrect number, while an
    // empty one gets the message that asks for it.
    if (length < 16 || length > 19) {
        alertMessage(number.empty() ? "请输入储蓄卡号" : "请输入正确的储蓄卡号");
        if (auto card = bank_->cardNum()) card->becomeFirstResponder();
        return false;
    }
    auto name = bank_->cardName();
    if (!name || name->text().empty()) {
        alertMessage("请输入开户人姓名");
        if (name) name->becomeFirstResponder();
        return false;
    }
    if (drawEntity_ && drawEntity_->nameChangeEnable == 0) return true;
    if (WithdrawRules::nameTooLong(name->text(), WithdrawRules::kSubmitNameLimit)) {
        alertMessage("请输入正确的开户人姓名");
        name->becomeFirstResponder();
        return false;
    }
    return true;
}

ValueDictionary KLDrawAccountController::alipayParameters() const {
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    // The amount text goes through WithdrawRules::moneyParameter in both forms, so the two
    // requests write it the same way. A missing field counts as empty text.
    params.set("money", WithdrawRules::moneyParameter(alipay_->money() ? alipay_->money()->text() : std::string()));
    params.set("alipay_account_name", alipay_->alipayNum());
    params.set("account_name", alipay_->name() ? alipay_->name()->text() : std::string());
    return params;
}

ValueDictionary KLDrawAccountController::bankParameters() const {
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("bank_cid", bank_->bankEntity() ? bank_->bankEntity()->cid : std::string());
    params.set("subbank_city", bank_->subbankCity());
    // Taken from the stored number and not from the card field, whose text may be masked at this
    // point.
    params.set("bank_no", bank_->bankNum());
    params.set("account_name", bank_->cardName() ? bank_->cardName()->text() : std::string());
    params.set("money", WithdrawRules::moneyParameter(bank_->money() ? bank_->money()->text() : std::string()));
    return params;
}

void KLDrawAccountController::loadAlipayDrawRequestWithPassWord() {
    // No loading overlay is asked for: it would sit on this screen's contentView, which the pushed
    // Alipay page covers.
    sendWithdrawal("V3/Menu/submitAlipayWithdrawalRequest", alipayParameters(), false);
}

void KLDrawAccountController::loadBankDrawRequestWithPassWord() {
    sendWithdrawal("V3/Menu/submitWithdrawalRequest", bankParameters(), true);
}

// Sends one withdrawal for the active form. The reply handlers clear submitting_ and then either
// show the success page or give the form back to the user.
void KLDrawAccountController::sendWithdrawal(const std::string& path, ValueDictionary params, bool showsLoading) {
    // "提交" is only enabled while the amount rule holds; an amount it refuses is never sent.
    const auto form = selectedIndex_ == 0 ? (alipay_ ? alipay_->money() : nullptr) : (bank_ ? bank_->money() : nullptr);
    // The balance is read again at this moment, as it may have changed since the button was
    // enabled. Returning here comes before submitting_ is set, so the form is not left locked.
    if (!WithdrawRules::checkAmount(form ? form->text() : std::string(), WithdrawRules::currentBalance(),
                                    WithdrawRules::currentUserIsCertifiedDriver())
             .passes)
        return;
    // Every way through the reply handlers that still finds the screen alive must clear this
    // again; otherwise comit would ignore all further taps.
    submitting_ = true;
    if (auto item = submitItem()) item->setEnable(false);
    if (showsLoading) UIView_Loading::showLoading(contentView(), "正在加载");
    // Remembered now because selectedIndex_ can change while the request runs, for example when
    // the Alipay form's bottom button calls addBank. The reply must be handled for the way that
    // was sent.
    const bool alipayWay = selectedIndex_ == 0;
    std::weak_ptr<KLDrawAccountController> weak = weakSelf<KLDrawAccountController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        path, std::move(params),
        [weak, showsLoading, alipayWay](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            if (showsLoading) UIView_Loading::hideLoading(me->contentView());
            // Cleared before withdrawalEnded runs, because the enable methods keep the button off
            // while the flag is set.
            me->submitting_ = false;
            // Success needs a status with code 0. A reply without any status is treated as a
            // failure and shows an empty message.
            if (!status || status->code() != 0) {
                me->alertMessage(status ? status->message().value_or("") : std::string());
                me->withdrawalEnded();
                return;
            }
            ApplicationUtils::updateUserInfo();
            auto reply = std::dynamic_pointer_cast<KLDrawSuccessMessageEntity>(model);
            // The success page is built on this screen even when the Alipay page lies above it;
            // popping that page without animation then reveals the finished result.
            me->getDrawAccountSuccessViewWIthAttention(reply ? reply->suc_message : std::string());
            if (alipayWay) {
                if (auto navigation = me->navigationController()) navigation->popViewControllerAnimated(false);
            }
        },
        [weak, showsLoading](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            auto me = weak.lock();
            if (!me) return;
            if (showsLoading) UIView_Loading::hideLoading(me->contentView());
            me->submitting_ = false;
            me->alertMessage(error ? error->localizedDescription() : std::string());
            me->withdrawalEnded();
        },
        HttpModelClass::of<KLDrawSuccessMessageEntity>());
}

// Used on both failure paths. It asks the form for its current state and goes through the delegate
// methods, so a retry is allowed under the same conditions as after an edit.
void KLDrawAccountController::withdrawalEnded() {
    // The amount rule decides again whether "提交" may be tapped.
    if (selectedIndex_ == 1) {
        rightBtnIsEnableAtBankCardController(bank_->checkAllTextFieldHasContent());
    } else if (selectedIndex_ == 0) {
        righteBtnIsEnableAtAlipayController(alipay_->checkAllTextFieldHasContent());
    }
}

// Doubles each line break to space the lines out: "a\nb" becomes "a\n\nb". A message of one line
// comes back unchanged, and an empty one stays empty.
std::string KLDrawAccountController::successText(const std::string& message) {
    const auto lines = NSString::componentsSeparatedByString(message, "\n");
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n\n" : "") + lines[i];
    return text;
}

void KLDrawAccountController::getDrawAccountSuccessViewWIthAttention(const std::string& attention) {
    UsageAnalytics::primary()->event("taxi_withdraw_success");
    // The request is done, so the submit button is taken away and the same form cannot be sent
    // again from here.
    setRightItem(nullptr);
    navigationItem()->setRightBarButtonItems({});
    setTitle("提交成功");
    // The form's view stays in place underneath; the result covers it because backView_ fills
    // contentView and is brought to the front.
    contentView()->addSubview(backView_);
    contentView()->bringSubviewToFront(backView_);
    const CGFloat screen = UIScreen::mainScreen()->bounds().size.width;
    auto page = DrawSuccessView::initWithFrameAndAttention(CGRectMake(0, 0, screen, kSuccessHeight), successText(attention));
    if (!page) return;
    // The page's frame is read back, as its width may differ from the one asked for. On a
    // 375-point screen a 335-point page gets x = (375 - 335) / 2 = 20.
    CGRect frame = page->frame();
    frame.origin.x = (screen - frame.size.width) / 2;
    page->setFrame(frame);
    backView_->addSubview(page);
    // The content ends at the page's bottom edge, so a page taller than backView_ can be scrolled.
    // A page that kept the 305 points asked for, at y = 0, gives a height of 305.
    backView_->setContentSize(CGSizeMake(backView_->bounds().size.width, CGRectGetMaxY(frame)));
}

void KLDrawAccountController::rightBtnIsEnableAtBankCardController(bool enable) {
    // A form may report during a request, for instance after an edit; the flag keeps the button
    // off until the reply. The null test covers reports made while the form loads, before submit_
    // exists.
    if (submit_) submit_->setEnable(enable && !submitting_);
}

void KLDrawAccountController::bottomButtonClickedAtBankCard() { addAlipay(); }

void KLDrawAccountController::righteBtnIsEnableAtAlipayController(bool enable) {
    // The item is null until addAlipay has made it, and a report before that is dropped.
    if (auto item = alipay_ ? alipay_->rightItem() : nullptr) item->setEnable(enable && !submitting_);
}

// Makes comit read the bank form again; the navigation stack is not touched here.
void KLDrawAccountController::bottomButtonClickedAtAlipay() { addBank(); }
