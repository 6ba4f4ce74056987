#pragma once
// The payment-way chooser under the breakdown: one row per way (65 points with a description,
// 45 without), the fold bar "其他支付方式", the button "确认支付" and the note.
//
// Folded (the preselected way has "fold" 1) only the first row shows, the others lie under it,
// and the fold bar follows; a tap on the bar lays the rows out one below the other over 0.3 s
// and the bar goes; nothing folds it again. hiddenHeight is what lies above the pay button:
// the rows that show and the fold bar. One way is checked at a time; a disabled row (the chat
// app's, when it is not installed) does not react.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/view/UIView.h"

class KLCheckOtherPayView;
class PayTypeView;
class PaymentEntity;
class UIButton;
class UILabel;

class KLTripPayChooseView : public UIView {
public:
    static constexpr CGFloat kFoldBarHeight = 45;
    static constexpr CGFloat kPayButtonHeight = 40;

    void initWithFrameWithPayWayList(const CGRect& frame, const std::vector<std::shared_ptr<PaymentEntity>>& ways);

    const std::optional<std::string>& payType() const { return payType_; }
    void setPayType(std::optional<std::string> type) { payType_ = std::move(type); }
    double hiddenHeight() const { return hiddenHeight_; }
    bool needCheckOtherPay() const { return needCheckOtherPay_; }
    const std::shared_ptr<UIButton>& payBtn() const { return payBtn_; }
    const std::shared_ptr<KLCheckOtherPayView>& checkOtherPayView() const { return checkOtherPayView_; }
    const std::vector<std::shared_ptr<PayTypeView>>& rows() const { return rows_; }
    const std::shared_ptr<PayTypeView>& checkedRow() const { return checkedRow_; }
    const std::shared_ptr<UILabel>& noteLabel() const { return noteLabel_; }
    long lastTripPayType() const { return lastTripPayType_; }

    // The choice handler of the rows' buttons.
    void chooseAction(const std::shared_ptr<UIButton>& sender);
    // The fold bar's tap: unfolds over 0.3 s.
    void unfold();
    // Places rows, bar, button and note and takes hiddenHeight.
    void updateLayout();
    // The bottom of the note: the chooser's content height.
    CGFloat contentBottom() const;

private:
    std::vector<std::shared_ptr<PaymentEntity>> ways_;
    std::vector<std::shared_ptr<PayTypeView>> rows_;
    std::shared_ptr<PayTypeView> checkedRow_;
    long lastTripPayType_ = -1;
    std::shared_ptr<UILabel> noteLabel_;
    bool needCheckOtherPay_ = false;
    std::optional<std::string> payType_;
    double hiddenHeight_ = 0;
    std::shared_ptr<KLCheckOtherPayView> checkOtherPayView_;
    std::shared_ptr<UIButton> payBtn_;
};
