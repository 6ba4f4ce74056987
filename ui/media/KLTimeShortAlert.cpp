/*
 * Adds an icon to the common box, centred at its image's own size 33 points down, or zero-sized
 * without an image.
 */
#include "ui/media/KLTimeShortAlert.h"

void KLTimeShortAlert::setup() {
    icon_ = alloc<UIImageView>();
    icon_->initWithImage(UIImage::imageNamed("icon_short_time"));
    addSubview(icon_);
}

void KLTimeShortAlert::layoutSubviews() {
    KLVoiceHUDBox::layoutSubviews();
    const CGSize s = icon_->image() ? icon_->image()->size() : CGSizeZero;
    placeCentered(*icon_, s, 33);
}
