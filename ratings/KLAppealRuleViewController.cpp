/*
 * Builds the rules page in viewDidLoad and gates the way onward with two buttons. Taps on the
 * agree box reach agreeRuleSelectAction, which flips the box and copies its new state to the
 * appeal button. A tap on the enabled button reaches appealAction, which creates the next screen
 * by name, hands it the record and pushes it. The views are owned by the content view, and the
 * fields hold weak references that are locked before use.
 */
#include "ratings/KLAppealRuleViewController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/text/UITextView.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLAppealRuleViewController) {}

const char* KLAppealRuleViewController::rulesText() {
    return "1. 账号因违规被封禁的车主可以发起一次申诉，请在申诉前仔细阅读本规则。\n"
           "2. 请如实勾选您的违规订单，并填写申诉理由（最少7个字）。\n"
           "3. 小可洛将在10个工作日内核实并反馈处理结果。\n"
           "4. 核实后的违规订单收入将从您的账户余额中扣除，余额不足的部分由后续拼车收入冲抵。\n"
           "5. 您同意处理结果后，账号即恢复正常。";
}

void KLAppealRuleViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("申诉规则");
    auto content = contentView();
    const CGRect bounds = content->bounds();
    const CGFloat width = bounds.size.width;

    auto text = alloc<UITextView>();
    // The three views are placed from the bottom edge up. With a content height of 600 the text
    // runs from 15 to 465, the agree box from 475 to 505 and the appeal button from 520 to 564.
    // Changing one offset means checking the others.
    text->initWithFrame(CGRectMake(15, 15, width - 30, bounds.size.height - 150));
    text->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    text->setBackgroundColor(UIColor::clearColor());
    text->setFont(UIFont::systemFontOfSize(14));
    text->setTextColor(KLPalette::textMain());
    text->setText(rulesText());
    text->setEditable(false);
    content->addSubview(text);
    ruleTextView = text;

    auto agree = UIButton::buttonWithType(UIButtonTypeCustom);
    agree->setFrame(CGRectMake(15, bounds.size.height - 125, width - 30, 30));
    // The flexible top margin keeps the box at its distance from the bottom when the content
    // height changes, while the text view above takes up the difference.
    agree->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleWidth);
    agree->setImage(UIImage::imageNamed("b15_checkbox"), UIControlStateNormal);
    agree->setImage(UIImage::imageNamed("b15_checkbox_check"), UIControlStateSelected);
    agree->setTitle("我已阅读并同意申诉规则", UIControlStateNormal);
    agree->setTitleColor(KLPalette::textSecondary(), UIControlStateNormal);
    agree->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    agree->setTitleEdgeInsets(UIEdgeInsetsMake(0, 8, 0, 0));
    agree->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    agree->setSelected(false);
    agree->addTarget(self(), SEL("agreeRuleSelectAction", &KLAppealRuleViewController::agreeRuleSelectAction),
                     UIControlEventTouchUpInside);
    content->addSubview(agree);
    agreeRuleSelectBtn = agree;

    auto appeal = UIButton::buttonWithType(UIButtonTypeCustom);
    appeal->setFrame(CGRectMake(15, bounds.size.height - 80, width - 30, 44));
    appeal->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleWidth);
    appeal->setBackgroundColor(KLPalette::accent());
    appeal->setTitle("我要申诉", UIControlStateNormal);
    appeal->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    appeal->setTitleColor(UIColor::colorWithWhite(1, 0.5), UIControlStateDisabled);
    appeal->layer()->setCornerRadius(4);
    // Starts disabled to match the unticked box above; from here on only agreeRuleSelectAction
    // changes it.
    appeal->setEnabled(false);
    appeal->addTarget(self(), SEL("appealAction", &KLAppealRuleViewController::appealAction), UIControlEventTouchUpInside);
    content->addSubview(appeal);
    appealBtn = appeal;
}

void KLAppealRuleViewController::agreeRuleSelectAction() {
    auto agree = agreeRuleSelectBtn.lock();
    auto appeal = appealBtn.lock();
    if (!agree) return;
    // The flip comes first because the appeal button is then set from the new state.
    agree->setSelected(!agree->isSelected());
    if (appeal) appeal->setEnabled(agree->isSelected());
}

void KLAppealRuleViewController::appealAction() {
    auto storyboard = UIStoryboard::storyboardWithName("KLDriverAppeal", nullptr);
    // The cast goes to the common base, since that is where the record's setter lives. A scene of
    // another type gives null, and the tap then does nothing.
    auto next = storyboard ? std::dynamic_pointer_cast<KLAppealScreen>(
                                 storyboard->instantiateViewControllerWithIdentifier("KLCheatInOrderViewController"))
                           : nullptr;
    if (!next) return;
    // Set before the push, so the record is already there when the next screen loads its view.
    next->setDriver_complaint(driver_complaint());
    if (auto navigation = navigationController()) navigation->pushViewController(next, true);
}
