#pragma once
// The box shown for a second after a recording too short to keep: an icon over "说话时间太短".

#include <memory>

#include "platform/uikit/controls/UIImageView.h"
#include "ui/media/KLVoiceHUDBox.h"

class KLTimeShortAlert : public KLVoiceHUDBox {
public:
    const std::shared_ptr<UIImageView>& icon() const { return icon_; }
    void layoutSubviews() override;

protected:
    std::string bottomText() const override { return "说话时间太短"; }
    void setup() override;

private:
    std::shared_ptr<UIImageView> icon_;
};
