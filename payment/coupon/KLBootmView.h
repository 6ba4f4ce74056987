#pragma once
// The bar under the coupon list's last row (interface file "KLBootmView"): style 1 shows only
// the button that chooses no coupon, any other style only the invite button.

#include <memory>

#include "platform/uikit/view/UIView.h"

class UIButton;

class KLBootmView : public UIView {
public:
    static constexpr CGFloat kHeight = 64;

    static std::shared_ptr<KLBootmView> initWithStyle(long style);

    std::shared_ptr<UIButton> inviteBtn;
    std::shared_ptr<UIButton> disSelectBtn;
    long style = 0;
};
