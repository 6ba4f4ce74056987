#include "certification/KLVerifiedBtn.h"

#include "certification/KLStatusInfoModel.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLVerifiedBtn) {}

void KLVerifiedBtn::init() {
    initWithFrame(CGRectZero);
    setBackgroundColor(KLPalette::rgb(253, 248, 177));
    setAlpha(0.9);
    auto label = alloc<UILabel>();
    label->init();
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(UIColor::blackColor());
    label->setTextAlignment(NSTextAlignmentLeft);
    addSubview(label);
    lab_ = label;
    auto left = alloc<UIImageView>();
    // Made without a picture: it shows none.
    left->initWithImage(nullptr);
    addSubview(left);
    leftImag_ = left;
    auto right = alloc<UIImageView>();
    right->initWithImage(UIImage::imageNamed("icon_all_arrow"));
    addSubview(right);
    rightImg_ = right;
}

void KLVerifiedBtn::setDriver_info_state(std::int32_t state) {
    driver_info_state_ = state;
    setNeedsLayout();
}

void KLVerifiedBtn::updateButtonContent() {
    if (auto label = lab()) label->setText(KLStatusInfoModel::fastAuthenticationStatusInfo());
}

void KLVerifiedBtn::layoutSubviews() {
    UIButton::layoutSubviews();
    auto label = lab();
    auto left = leftImag();
    auto right = rightImg();
    if (!label || !left || !right) return;
    const CGSize size = bounds().size;
    CGRect labelFrame = label->frame();
    if (driver_info_state_ == 1) {
        CGRect leftFrame = left->frame();
        leftFrame.origin = CGPointMake(15, (size.height - leftFrame.size.height) / 2);
        left->setFrame(leftFrame);
        left->setHidden(false);
        right->setHidden(true);
        labelFrame.origin.x = CGRectGetMaxX(leftFrame);
        setUserInteractionEnabled(false);
    } else if (driver_info_state_ == 0) {
        labelFrame.origin.x = 15;
        left->setHidden(true);
        CGRect rightFrame = right->frame();
        rightFrame.origin = CGPointMake(size.width - 15 - rightFrame.size.width, (size.height - rightFrame.size.height) / 2);
        right->setFrame(rightFrame);
        right->setHidden(false);
        setUserInteractionEnabled(true);
    }
    updateButtonContent();
    labelFrame.size = CGSizeMake(UIScreen::mainScreen()->bounds().size.width, 35);
    labelFrame.origin.y = (size.height - 35) / 2;
    label->setFrame(labelFrame);
}
