#pragma once
// The countdown box of a recording's last seconds: the seconds left in large white digits
// over "上滑取消发送".

#include <cstdint>
#include <memory>

#include "ui/media/KLVoiceHUDBox.h"

class KLTimeoutAlert : public KLVoiceHUDBox {
public:
    void setCurrentCount(std::int64_t count);
    const std::shared_ptr<UILabel>& countLabel() const { return countLabel_; }
    void layoutSubviews() override;

protected:
    std::string bottomText() const override { return "上滑取消发送"; }
    void setup() override;

private:
    std::shared_ptr<UILabel> countLabel_;
};
