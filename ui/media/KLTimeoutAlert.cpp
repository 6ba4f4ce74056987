/*
 * Adds a large number to the common box; each new count requests a layout, which measures the text
 * again and centres it 35 points down.
 */
#include "ui/media/KLTimeoutAlert.h"

#include <string>

#include "platform/graphics/text/UIFont.h"

void KLTimeoutAlert::setup() {
    countLabel_ = alloc<UILabel>();
    countLabel_->initWithFrame(CGRectZero);
    countLabel_->setFont(UIFont::systemFontOfSize(40));
    countLabel_->setTextColor(UIColor::whiteColor());
    countLabel_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(countLabel_);
}

void KLTimeoutAlert::setCurrentCount(std::int64_t count) {
    countLabel_->setText(std::to_string(count));
    setNeedsLayout();
}

void KLTimeoutAlert::layoutSubviews() {
    KLVoiceHUDBox::layoutSubviews();
    // Going from 10 to 9 narrows the text, so the old width would be wrong.
    countLabel_->sizeToFit();
    const CGSize s = countLabel_->frame().size;
    placeCentered(*countLabel_, s, 35);
}
