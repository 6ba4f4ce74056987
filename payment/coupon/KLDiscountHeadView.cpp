/*
 * Builds the bar for entering a coupon code and sends the code to the server. The registered
 * builder lays out the views, and initWithTarget connects them to the host, the text field and the
 * buttons. Each edit decides through setAddEnabled whether the add button can be used; a tap on it
 * runs addCoupon, which tidies and checks the code before send posts it. On success the bar keeps
 * the new coupon and tells the host; a refusal or a failed request is shown as a message.
 */
#include "payment/coupon/KLDiscountHeadView.h"

#include <algorithm>

#include "core/api/HttpManager.h"
#include "core/session/KLAuth.h"
#include "payment/coupon/CouponGetEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/text/UITextField+Extention.h"

KELO_CLASS(KLDiscountHeadView) {}

namespace {

[[maybe_unused]] const bool kDiscountHeadViewNibRegistered = [] {
    // The code box across the bar; inside it the field, a thin line, the rules and add buttons.
    platform::registerNib("KLDiscountHeadView", [](const id&, const ValueDictionary&) {
        // The width is read when a bar is built, not when the builder is registered during static
        // initialisation.
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
        auto bar = alloc<KLDiscountHeadView>();
        bar->initFromNib(CGRectMake(0, 0, width, KLDiscountHeadView::kHeight));
        bar->setBackgroundColor(KLPalette::pageBackground());
        bar->inputBackView = alloc<UIView>();
        bar->inputBackView->initFromNib(CGRectMake(10, 8, width - 20, 44));
        bar->inputBackView->setBackgroundColor(UIColor::whiteColor());
        bar->inputBackView->layer()->setCornerRadius(4);
        bar->inputBackView->layer()->setBorderWidth(0.5);
        bar->inputBackView->layer()->setBorderColor(KLPalette::separator()->CGColor());
        bar->addSubview(bar->inputBackView);
        bar->inputField = alloc<UITextField>();
        // The positions inside the box follow from the screen width. At 375 the box is 355 wide:
        // the field ends at 213, the line stands at 223, the rules button runs from 225 to 281 and
        // the add button from 285 to 347, 8 points before the edge.
        bar->inputField->initFromNib(CGRectMake(10, 0, width - 172, 44));
        bar->inputField->setPlaceholder("请输入优惠券码");
        bar->inputField->setFont(UIFont::systemFontOfSize(15));
        bar->inputField->setReturnKeyType(UIReturnKeyDone);
        bar->inputBackView->addSubview(bar->inputField);
        auto line = alloc<UIView>();
        line->initFromNib(CGRectMake(width - 152, 10, 0.5, 24));
        line->setBackgroundColor(KLPalette::separator());
        bar->inputBackView->addSubview(line);
        bar->ruleBtn = UIButton::buttonWithType(UIButtonTypeCustom);
        bar->ruleBtn->initFromNib(CGRectMake(width - 150, 0, 56, 44));
        bar->ruleBtn->setTitle("规则", UIControlStateNormal);
        bar->ruleBtn->setTitleColor(KLPalette::textSecondary(), UIControlStateNormal);
        bar->ruleBtn->titleLabel()->setFont(UIFont::systemFontOfSize(14));
        bar->inputBackView->addSubview(bar->ruleBtn);
        bar->addBtn = UIButton::buttonWithType(UIButtonTypeCustom);
        bar->addBtn->initFromNib(CGRectMake(width - 90, 7, 62, 30));
        bar->addBtn->setTitle("添加", UIControlStateNormal);
        bar->addBtn->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        bar->addBtn->layer()->setCornerRadius(4);
        bar->addBtn->setClipsToBounds(true);
        bar->inputBackView->addSubview(bar->addBtn);
        return std::vector<id>{bar};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLDiscountHeadView> KLDiscountHeadView::initWithTarget(const std::shared_ptr<NSObject>& target) {
    auto bar = loadLastNibObject<KLDiscountHeadView>("KLDiscountHeadView");
    if (!bar) return nullptr;
    bar->target_ = target;
    // The cast gives null for a target that does not implement the delegate interface. The bar
    // still works then, and the calls to the host are skipped.
    bar->delegate_ = std::dynamic_pointer_cast<KLDiscountHeadViewDelegate>(target);
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleWidth);
    UITextField_Extention::setMaxLength(bar->inputField, static_cast<std::int64_t>(kMaxCodeLength));
    bar->inputField->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(bar));
    // The titles stay white whether the button is enabled or not; only the background changes.
    bar->addBtn->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    bar->addBtn->setTitleColor(UIColor::whiteColor(), UIControlStateDisabled);
    // The bar owns the field and the field keeps this action, so a strong capture would form a
    // cycle and the bar would never be released.
    std::weak_ptr<KLDiscountHeadView> weak = bar;
    bar->inputField->addAction(
        [weak](const std::shared_ptr<UIControl>&, const UIEventRef&) {
            if (auto me = weak.lock()) me->textChanged();
        },
        UIControlEventEditingChanged);
    bar->addBtn->addTarget(bar, SEL("addCoupon", &KLDiscountHeadView::addCoupon), UIControlEventTouchUpInside);
    bar->ruleBtn->addTarget(bar, SEL("rulesClick", &KLDiscountHeadView::rulesClick), UIControlEventTouchUpInside);
    // A tap on the bar outside its controls closes the keyboard.
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(bar, SEL("closeKeyboard", &KLDiscountHeadView::closeKeyboard));
    bar->addGestureRecognizer(tap);
    // The field starts empty, so the button starts disabled; this also gives it its first
    // background colour.
    bar->setAddEnabled(false);
    return bar;
}

// Sets state and background together. Changes to the button's state go through here, since its
// white title does not show whether it is enabled.
void KLDiscountHeadView::setAddEnabled(bool enabled) {
    addBtn->setEnabled(enabled);
    addBtn->setBackgroundColor(enabled ? KLPalette::accent() : KLPalette::separator());
}

// Spaces count as text here, so a field holding only spaces enables the button; addCoupon catches
// that case.
void KLDiscountHeadView::textChanged() { setAddEnabled(!inputField->text().empty()); }

void KLDiscountHeadView::closeKeyboard() { inputField->resignFirstResponder(); }

// The return key closes the keyboard and does not send the code; that takes the add button.
std::optional<bool> KLDiscountHeadView::textFieldShouldReturn(const UITextFieldRef& field) {
    field->resignFirstResponder();
    return true;
}

// Decides again from the final text, because code can change the field without an edit by the
// user, as addCoupon does when it removes the spaces.
void KLDiscountHeadView::textFieldDidEndEditing(const UITextFieldRef& field) { setAddEnabled(!field->text().empty()); }

void KLDiscountHeadView::rulesClick() {
    if (auto host = delegate()) host->showCouponRules();
}

void KLDiscountHeadView::addCoupon() {
    std::string code = inputField->text();
    // Removes the spaces inside the code as well as those around it: " AB 12 " becomes "AB12".
    code.erase(std::remove(code.begin(), code.end(), ' '), code.end());
    // Written back before editing ends, so that textFieldDidEndEditing judges the tidied text and
    // the user sees what is sent.
    inputField->setText(code);
    endEditing(true);
    if (code.empty()) {
        KLNotifyView::showMessage("优惠券码不能为空");
        return;
    }
    // Measured in characters, against the same limit the field was given in initWithTarget. A
    // longer code stops here without a request or a message.
    if (NSString::length(code) > kMaxCodeLength) return;
    send(code);
}

void KLDiscountHeadView::send(const std::string& code) {
    // Has to come after endEditing in addCoupon, whose end-of-editing callback enables the button
    // again for a code that is not empty.
    setAddEnabled(false);
    ValueDictionary params;
    // Without a signed-in user the id and the token are sent as empty texts.
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("token", KLAuth::token().value_or(""));
    params.set("coupon_code", code);
    // The callbacks hold the bar weakly: a pending request does not keep it alive, and a reply
    // arriving after it is gone is dropped without a message.
    std::weak_ptr<KLDiscountHeadView> weak = weakSelf<KLDiscountHeadView>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/User/addCoupon", params,
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            // Only a status with code 0 counts as success; a missing status is handled as a
            // refusal with an empty message.
            if (status && status->code() == 0) {
                auto reply = std::dynamic_pointer_cast<CouponGetEntity>(model);
                // Stored before the host is called, since the host receives this bar and may read
                // the coupon from it. It is null when the reply carries no `info`, and the host is
                // called all the same.
                me->couponEntity_ = reply ? reply->info : nullptr;
                if (auto host = me->delegate()) host->couponAddSuccess(me);
                KLNotifyView::showMessage("添加成功");
                UsageAnalytics::primary()->event("taxi_passenger_addcoupon");
            } else {
                KLNotifyView::showMessage(status ? status->message().value_or("") : std::string());
            }
            // Any answer from the server, acceptance or refusal, uses up the code. The button is
            // then disabled explicitly to match the emptied field.
            me->inputField->setText("");
            me->setAddEnabled(false);
        },
        [weak](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            auto me = weak.lock();
            if (!me) return;
            KLNotifyView::showMessage(error ? error->localizedDescription() : std::string());
            // A failed request leaves the code in the field and enables the button, so the user
            // can try again without typing it anew.
            me->setAddEnabled(true);
        },
        HttpModelClass::of<CouponGetEntity>());
}
