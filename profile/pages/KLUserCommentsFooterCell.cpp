/*
 * A table row made of a single button that covers the whole cell. The cell is the button's target
 * and passes a tap on to the block its owner has set.
 */
#include "profile/pages/KLUserCommentsFooterCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controls/UIButton.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLUserCommentsFooterCell) {}

void KLUserCommentsFooterCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    setBackgroundColor(UIColor::whiteColor());
    contentView()->setBackgroundColor(UIColor::whiteColor());
    moreCommentsButton_ = UIButton::buttonWithType(UIButtonTypeSystem);
    moreCommentsButton_->setTitle("更多评价", UIControlStateNormal);
    moreCommentsButton_->setTitleColor(KLPalette::rgb(179, 179, 179), UIControlStateNormal);
    moreCommentsButton_->setFrame(contentView()->bounds());
    // The frame is taken from the bounds at creation time, so the flexible width and height are
    // what keep the button filling the row once the table resizes it.
    moreCommentsButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    moreCommentsButton_->addTarget(self(), SEL("moreTapped", &KLUserCommentsFooterCell::moreTapped), UIControlEventTouchUpInside);
    contentView()->addSubview(moreCommentsButton_);
}

void KLUserCommentsFooterCell::moreTapped() {
    // Calling an empty std::function throws, so a tap without a block is ignored.
    if (tapBlock_) tapBlock_();
}
