#pragma once
// The foot of an order whose status has no actions (KLOrderRoles::hasActionsForStatus): in
// place of pay, boarding, grab or 1+1 actions it says where the order stands ("已下车" for
// "offride", "订单状态未知" for any other word) beside "刷新", which the owner wires to a
// reload of the order screen. White, the text grey in the 15-point system font, the button
// orange.

#include <memory>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UILabel;

class KLOrderStatusNotice : public UIView {
public:
    void initWithFrame(const CGRect& frame) override;
    void showStatusOfRide(const Json& ride);

    const std::shared_ptr<UILabel>& stateLabel() const { return stateLabel_; }
    const std::shared_ptr<UIButton>& refreshButton() const { return refreshButton_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> stateLabel_;
    std::shared_ptr<UIButton> refreshButton_;
};
