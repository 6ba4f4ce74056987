#pragma once
// One payment way in the chooser (interface file "payTypeView"): its icon, the title (with
// "（推荐）" in orange for a recommended way), the description under it, the check mark and
// a button over the whole row. A disabled row's button veils it in white.

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class PaymentEntity;
class UIButton;
class UIImageView;
class UILabel;

class PayTypeView : public UIView {
public:
    static std::shared_ptr<PayTypeView> loadFromNib();

    void updateViewWithPaymentEntity(const std::shared_ptr<PaymentEntity>& payment);
    bool isCheck() const { return isCheck_; }
    void setIsCheck(bool check);
    void setPayEnabled(bool enabled);
    // Flips the checked state.
    void clicked();
    void layoutSubviews() override;

    // The image of a payment type, or empty for a number without one.
    static std::string iconNameForType(long type);

    std::shared_ptr<UIImageView> payIcon;
    std::shared_ptr<UILabel> payTitle;
    std::shared_ptr<UILabel> payDes;
    std::shared_ptr<UIImageView> checkIcon;
    std::shared_ptr<UIButton> clickBtn;
    std::string paytypeName;
    // The title's vertical offset from the row's centre (the centre constraint's constant).
    CGFloat payTitleLabelCenterYConstraint = 0;
    std::shared_ptr<PaymentEntity> paymentEntity;

private:
    bool isCheck_ = false;
    UIViewRef bottomLine_;
};
