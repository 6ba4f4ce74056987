#pragma once
// The payment page's breakdown (interface file "KLPayList"), 245 points on the grey page: a
// 65-point order row (the order text, the total with any thanks fee), after a 15-point gap the
// coupon row and the balance row (45 each), after another gap the amount still to pay.

#include <memory>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImageView;
class UILabel;

class KLPayListView : public UIView {
public:
    static constexpr CGFloat kHeight = 245;

    static std::shared_ptr<KLPayListView> loadFromNib();

    long type() const { return type_; }
    // Also rebuilds the order text: the insurance note of the ride type.
    void setType(long type);
    // "￥%.2f元", and "（含感谢费%.0f元）" under it when the sum is above the suggested price.
    void updateTotalMoneyInfoSuggestMoney(double sum, double suggestPrice);
    // "（抵扣%.2f元）" in grey while the balance is used, "（可用%.2f元）" in orange while not;
    // a negative amount shows as 0.
    void updateBalanceInfoWithBalanceWillUseBalance(double balance, bool willUseBalance);
    void setBalanceIconImageSelected(bool selected);

    // The order row's note by ride type.
    static std::string insuranceNote(long type);

    std::shared_ptr<UILabel> rideDesLabel;
    std::shared_ptr<UILabel> totalMoneyLabel;
    std::shared_ptr<UILabel> discountTypeLabel;
    std::shared_ptr<UILabel> couponNum;
    std::shared_ptr<UIButton> discountBtn;
    std::shared_ptr<UIImageView> coupouImage;
    UIViewRef balanceView;
    std::shared_ptr<UILabel> balanceLabel;
    std::shared_ptr<UIImageView> balanceIconImage;
    std::shared_ptr<UIButton> balanceBtn;
    std::shared_ptr<UILabel> balanceCostLabel;
    std::shared_ptr<UILabel> needPayLabel;

private:
    long type_ = 0;
};
