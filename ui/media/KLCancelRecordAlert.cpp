/*
 * Adds the cancel icon to the box and places it again on each layout pass at its image's own size,
 * or at zero size without an image.
 */
#include "ui/media/KLCancelRecordAlert.h"

void KLCancelRecordAlert::setup() {
    icon_ = alloc<UIImageView>();
    icon_->initWithImage(UIImage::imageNamed("icon_cancel_sending"));
    addSubview(icon_);
}

void KLCancelRecordAlert::layoutSubviews() {
    KLVoiceHUDBox::layoutSubviews();
    const CGSize s = icon_->image() ? icon_->image()->size() : CGSizeZero;
    placeCentered(*icon_, s, 35);
}
