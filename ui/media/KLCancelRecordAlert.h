#pragma once
// The box shown while lifting the finger would cancel the recording: the cancel icon over
// "松开手指，取消发送".

#include <memory>

#include "platform/uikit/controls/UIImageView.h"
#include "ui/media/KLVoiceHUDBox.h"

class KLCancelRecordAlert : public KLVoiceHUDBox {
public:
    const std::shared_ptr<UIImageView>& icon() const { return icon_; }
    void layoutSubviews() override;

protected:
    std::string bottomText() const override { return "松开手指，取消发送"; }
    void setup() override;

private:
    std::shared_ptr<UIImageView> icon_;
};
