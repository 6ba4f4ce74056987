#pragma once
// The box shown while speaking: the microphone icon with a level meter beside it (five steps)
// over "上滑取消发送".

#include <memory>
#include <string>

#include "platform/uikit/controls/UIImageView.h"
#include "ui/media/KLVoiceHUDBox.h"

class KLVoiceVolumnAlert : public KLVoiceHUDBox {
public:
    // The meter image of a level 0...1.
    void setSpeakPower(float power);
    // "icon_sound_wave_" and the step: the whole part of 5 x level plus 1 while 5 x level is
    // below 4, else 5.
    static std::string imageNameWithSpeakPower(float power);

    const std::shared_ptr<UIImageView>& icon() const { return icon_; }
    const std::shared_ptr<UIImageView>& volumn() const { return volumn_; }
    void layoutSubviews() override;

protected:
    std::string bottomText() const override { return "上滑取消发送"; }
    void setup() override;

private:
    std::shared_ptr<UIImageView> icon_;
    std::shared_ptr<UIImageView> volumn_;
};
