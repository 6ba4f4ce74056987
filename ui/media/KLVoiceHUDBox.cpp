/*
 * Builds the rounded, translucent box that the voice alerts extend: bottomText supplies the
 * caption and setup adds their own views, which they position with placeCentered after the base
 * layout.
 */
#include "ui/media/KLVoiceHUDBox.h"

#include "platform/graphics/text/UIFont.h"

void KLVoiceHUDBox::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    // configure: the frame style
    setBackgroundColor(UIColor::colorWithRed(0.2, 0.2, 0.2, 0.3));
    layer()->setCornerRadius(5);
    setClipsToBounds(true);
    // setup: the subviews
    textLabel_ = alloc<UILabel>();
    textLabel_->initWithFrame(CGRectZero);
    textLabel_->setFont(UIFont::systemFontOfSize(10));
    textLabel_->setTextColor(UIColor::whiteColor());
    textLabel_->setTextAlignment(NSTextAlignmentCenter);
    textLabel_->setText(bottomText());
    addSubview(textLabel_);
    // Comes last, so a subclass finds the caption already in place and its views land above it.
    setup();
}

void KLVoiceHUDBox::layoutSubviews() {
    UIView::layoutSubviews();
    textLabel_->sizeToFit();
    const CGSize s = textLabel_->frame().size;
    // Leaves 15 points below the caption: in a box 150 high, a 12-point label starts at 123.
    placeCentered(*textLabel_, s, bounds().size.height - 15 - s.height);
}

void KLVoiceHUDBox::placeCentered(UIView& view, CGSize size, CGFloat top) const {
    view.setFrame(CGRectMake((bounds().size.width - size.width) / 2, top, size.width, size.height));
}
