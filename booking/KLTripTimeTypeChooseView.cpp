/*
 * Keeps three things in step: the number timeType_, the selected flags of the two buttons and
 * currentSelectedBtn_. Both init routes build the subviews with empty frames, and layoutSubviews
 * places them later. A tap goes to handleTimeTypeChoose, which works out the new type and passes
 * it to updateTimeTypeBtnByType, where all three are set. No one is notified of a change, so the
 * owner reads timeType(); setTimeType stores the number without touching the buttons.
 */
#include "booking/KLTripTimeTypeChooseView.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLTripTimeTypeChooseView) {}

namespace {

// An option: its check image and its words, grey, orange while chosen.
std::shared_ptr<UIButton> timeTypeOption(const char* image, const char* selected, const char* title) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->initWithFrame(CGRectZero);
    button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
    button->setImage(UIImage::imageNamed(selected), UIControlStateSelected);
    button->setImage(UIImage::imageNamed(selected), UIControlStateHighlighted);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(KLPalette::textSecondary(), UIControlStateNormal);
    button->setTitleColor(KLPalette::accent(), UIControlStateSelected);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    // Equal and opposite insets shift the words 6 points away from the image without narrowing
    // them.
    button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 6, 0, -6));
    return button;
}

// The option's picture as laid out: its image and words side by side.
CGSize optionSize(const std::shared_ptr<UIButton>& button) {
    const CGSize fit = button->sizeThatFits(CGSizeMake(200, 40));
    // The extra 6 makes room for the shifted title, and rounding up keeps the words from being
    // clipped: a fit of 98.3 by 20.1 becomes 105 by 21.
    return CGSizeMake(std::ceil(fit.width) + 6, std::ceil(fit.height));
}

}  // namespace

void KLTripTimeTypeChooseView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    buildUpViews();
}

void KLTripTimeTypeChooseView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    buildUpViews();
}

void KLTripTimeTypeChooseView::buildUpViews() {
    anyTimeBtn_ = timeTypeOption("icon_sub_anytimes", "icon_sub_anytimes_select", "随时可走");
    timeBeforeAfterBtn_ = timeTypeOption("icon_sub_15minute", "icon_sub_15minute_select", "前后15分钟都行");
    suggestLabel_ = alloc<UILabel>();
    suggestLabel_->initWithFrame(CGRectZero);
    suggestLabel_->setText("荐");
    suggestLabel_->setTextColor(UIColor::whiteColor());
    suggestLabel_->setFont(UIFont::systemFontOfSize(12));
    suggestLabel_->setTextAlignment(NSTextAlignmentCenter);
    suggestLabel_->setBackgroundColor(KLPalette::accent());
    suggestLabel_->layer()->setCornerRadius(4);
    suggestLabel_->setClipsToBounds(true);
    addSubview(anyTimeBtn_);
    addSubview(timeBeforeAfterBtn_);
    addSubview(suggestLabel_);
    for (const auto& button : {anyTimeBtn_, timeBeforeAfterBtn_}) {
        button->addTarget(self(), SEL("handleTimeTypeChoose:", &KLTripTimeTypeChooseView::handleTimeTypeChoose),
                          UIControlEventTouchUpInside);
    }
    updateTimeTypeBtnByType(0);
}

void KLTripTimeTypeChooseView::handleTimeTypeChoose(std::shared_ptr<UIButton> button) {
    if (!button) return;
    // Toggles first and then reads the new state. With any time selected, a tap on the other
    // button gives type 2 and the update below clears the first; a tap on the same button gives 0.
    button->setSelected(!button->isSelected());
    std::int32_t type = 0;
    if (button->isSelected()) {
        currentSelectedBtn_ = button;
        type = button == anyTimeBtn_ ? 1 : 2;
    } else {
        currentSelectedBtn_.reset();
    }
    updateTimeTypeBtnByType(type);
}

// Needs the buttons to exist, so it may run only after buildUpViews. A type other than 1 or 2 is
// stored and selects neither.
void KLTripTimeTypeChooseView::updateTimeTypeBtnByType(std::int32_t type) {
    timeType_ = type;
    anyTimeBtn_->setSelected(type == 1);
    timeBeforeAfterBtn_->setSelected(type == 2);
    if (type == 1) currentSelectedBtn_ = anyTimeBtn_;
    else if (type == 2) currentSelectedBtn_ = timeBeforeAfterBtn_;
    else currentSelectedBtn_.reset();
}

void KLTripTimeTypeChooseView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGSize fifteen = optionSize(timeBeforeAfterBtn_);
    const CGSize any = optionSize(anyTimeBtn_);
    const CGFloat screen = UIScreen::mainScreen()->bounds().size.width;
    // Three equal gaps: left, between and right. On a screen 375 wide with options of 130 and 95
    // the gap is 50, so they start at 50 and 230. The right option is placed from the view's own
    // width, so the gaps are equal only when the view is as wide as the screen.
    const CGFloat gap = (screen - fifteen.width - any.width) / 3;
    const CGFloat middle = bounds().size.height / 2 + 6;
    timeBeforeAfterBtn_->setFrame(CGRectMake(gap, middle - fifteen.height / 2, fifteen.width, fifteen.height));
    anyTimeBtn_->setFrame(CGRectMake(bounds().size.width - gap - any.width, middle - any.height / 2, any.width, any.height));
    const CGSize text = suggestLabel_->sizeThatFits(CGSizeMake(100, fifteen.height));
    // Adds 4 points of padding on each side of the text. With a gap of 50 and a text 12 wide, the
    // badge is 20 wide and starts at 26, ending 4 points before the option.
    const CGFloat badgeWidth = std::ceil(text.width) + 8;
    suggestLabel_->setFrame(CGRectMake(gap - 4 - badgeWidth, middle - fifteen.height / 2, badgeWidth, fifteen.height));
}
