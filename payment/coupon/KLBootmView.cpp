/*
 * Builds the bar in code under its interface-file name and turns it into one of two variants. The
 * registered builder creates both buttons on the same frame; initWithStyle then loads a bar, hides
 * one button and outlines the other. The choice is made once: assigning `style` later does not
 * switch the buttons.
 */
#include "payment/coupon/KLBootmView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLBootmView) {}

namespace {

// Registration happens during static initialisation, as the initialiser of an otherwise unused
// constant. The screen width is read inside the inner function, so no screen is needed at that
// early point.
[[maybe_unused]] const bool kBootmViewNibRegistered = [] {
    // One wide button in the middle of the bar, the other behind it.
    platform::registerNib("KLBootmView", [](const id&, const ValueDictionary&) {
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
        auto bar = alloc<KLBootmView>();
        bar->initFromNib(CGRectMake(0, 0, width, KLBootmView::kHeight));
        bar->setBackgroundColor(UIColor::clearColor());
        bar->disSelectBtn = UIButton::buttonWithType(UIButtonTypeCustom);
        // 12 points above, 40 for the button and 12 below add up to kHeight, 64; a change to one
        // of them has to be carried to the others.
        bar->disSelectBtn->initFromNib(CGRectMake(15, 12, width - 30, 40));
        bar->disSelectBtn->setTitle("不使用优惠券", UIControlStateNormal);
        bar->inviteBtn = UIButton::buttonWithType(UIButtonTypeCustom);
        bar->inviteBtn->initFromNib(CGRectMake(15, 12, width - 30, 40));
        bar->inviteBtn->setTitle("邀请好友得优惠券", UIControlStateNormal);
        bar->inviteBtn->setTitleColor(KLPalette::textSecondary(), UIControlStateNormal);
        for (const auto& button : {bar->disSelectBtn, bar->inviteBtn}) {
            button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
            button->setBackgroundColor(UIColor::whiteColor());
            button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
            bar->addSubview(button);
        }
        return std::vector<id>{bar};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLBootmView> KLBootmView::initWithStyle(long style) {
    auto bar = loadLastNibObject<KLBootmView>("KLBootmView");
    if (!bar) return nullptr;
    bar->style = style;
    // Only the value 1 counts: styles 0 and 2, for example, both give the invite button.
    const bool noCoupon = style == 1;
    bar->inviteBtn->setHidden(noCoupon);
    bar->disSelectBtn->setHidden(!noCoupon);
    const auto& shown = noCoupon ? bar->disSelectBtn : bar->inviteBtn;
    shown->layer()->setCornerRadius(4);
    shown->layer()->setBorderWidth(0.5);
    shown->layer()->setBorderColor(KLPalette::separator()->CGColor());
    // Clipping keeps the button's content inside the rounded corners set above.
    shown->setClipsToBounds(true);
    if (noCoupon) {
        bar->disSelectBtn->setTitleColor(KLPalette::accent(), UIControlStateNormal);
        bar->disSelectBtn->setTitleColor(KLPalette::textPlaceholder(), UIControlStateDisabled);
    }
    return bar;
}
