#pragma once
// The certification screen's fast-review banner: pale yellow, its text from
// KLStatusInfoModel; it takes touches only while the fast review was not sent
// (driver_info_state 0: the text at 15 points and an arrow at the right), and once it was
// (1) shows its left image and ignores touches.

#include <cstdint>
#include <memory>

#include "platform/uikit/controls/UIButton.h"

class UIImageView;
class UILabel;

class KLVerifiedBtn : public UIButton {
public:
    void init();
    void layoutSubviews() override;
    void updateButtonContent();
    std::int32_t driver_info_state() const { return driver_info_state_; }
    void setDriver_info_state(std::int32_t state);

    std::shared_ptr<UILabel> lab() const { return lab_.lock(); }
    std::shared_ptr<UIImageView> leftImag() const { return leftImag_.lock(); }
    std::shared_ptr<UIImageView> rightImg() const { return rightImg_.lock(); }

private:
    std::int32_t driver_info_state_ = 0;
    std::weak_ptr<UILabel> lab_;
    std::weak_ptr<UIImageView> leftImag_;
    std::weak_ptr<UIImageView> rightImg_;
};
