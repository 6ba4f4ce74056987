/*
 * Shows a microphone picture with a level picture beside it, and swaps the level picture as the
 * speaking power changes. setup must have made both image views before setSpeakPower or a layout
 * pass runs. A new level also asks for layout, because the meter's frame is worked out from the
 * size of its current picture.
 */
#include "ui/media/KLVoiceVolumnAlert.h"

void KLVoiceVolumnAlert::setup() {
    icon_ = alloc<UIImageView>();
    icon_->initWithImage(UIImage::imageNamed("icon_recording"));
    addSubview(icon_);
    volumn_ = alloc<UIImageView>();
    volumn_->initWithImage(UIImage::imageNamed(imageNameWithSpeakPower(0)));
    addSubview(volumn_);
}

std::string KLVoiceVolumnAlert::imageNameWithSpeakPower(float power) {
    const float scaled = 5 * power;
    // 0.5 scales to 2.5 and gives step 3. From 0.8 upwards the step is fixed at 5, so a full level
    // of 1 does not ask for a sixth picture; testing before the cast also keeps very large values
    // out of the int conversion.
    const int step = scaled < 4 ? static_cast<int>(scaled) + 1 : 5;
    // A level below zero (never reported) still names the first picture.
    return "icon_sound_wave_" + std::to_string(step < 1 ? 1 : step);
}

void KLVoiceVolumnAlert::setSpeakPower(float power) {
    volumn_->setImage(UIImage::imageNamed(imageNameWithSpeakPower(power)));
    setNeedsLayout();
}

void KLVoiceVolumnAlert::layoutSubviews() {
    KLVoiceHUDBox::layoutSubviews();
    const CGSize i = icon_->image() ? icon_->image()->size() : CGSizeZero;
    icon_->setFrame(CGRectMake(34, 35.5, i.width, i.height));
    const CGSize v = volumn_->image() ? volumn_->image()->size() : CGSizeZero;
    // The meter sits 8 points right of the microphone with their bottom edges level, so pictures
    // of different heights rise from the same line.
    volumn_->setFrame(CGRectMake(34 + i.width + 8, 35.5 + i.height - v.height, v.width, v.height));
}
