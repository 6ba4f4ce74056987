/*
 * Builds a white row button with its title at the left, an arrow at the right and a thin line
 * along the bottom, and turns the arrow whenever the open state is set.
 */
#include "profile/service/KLserverChoseBtn.h"

#include <numbers>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLserverChoseBtn) {}

void KLserverChoseBtn::initWithframeAndtitle(const CGRect& frame, const std::string& title) {
    initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    setTitle(title, UIControlStateNormal);
    setTitleColor(KLPalette::rgb(61, 61, 61), UIControlStateNormal);
    titleLabel()->setFont(UIFont::systemFontOfSize(15));
    setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    // The 40 points at the right keep a long title clear of the arrow.
    setTitleEdgeInsets(UIEdgeInsets{0, 12, 0, 40});
    rightIconImage_ = alloc<UIImageView>();
    rightIconImage_->initWithImage(UIImage::imageNamed("B1_icon_arrow_small"));
    const CGSize size = rightIconImage_->frame().size;
    // An arrow 10 points wide in a row of 375 starts at x = 350.
    rightIconImage_->setFrame(CGRectMake(frame.size.width - 15 - size.width, (frame.size.height - size.height) / 2, size.width, size.height));
    addSubview(rightIconImage_);
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectMake(0, frame.size.height - 0.5, frame.size.width, 0.5));
    line->setBackgroundColor(KLPalette::rgb(236, 236, 236));
    addSubview(line);
}

void KLserverChoseBtn::setIsCheck(bool open) {
    isCheck_ = open;
    // Before the initializer has made the arrow, only the state is stored.
    if (rightIconImage_) {
        // The transform is set outright, so repeated calls do not add up.
        rightIconImage_->setTransform(open ? CGAffineTransformMakeRotation(std::numbers::pi / 2) : CGAffineTransformIdentity);
    }
}
