#pragma once
// The confirm button at the bottom of every booking form (corners rounded 4). While a price is
// asked it shows "费用计算中..." with a spinner and takes no touches; a second startLoading
// replaces the first spinner, so one is ever shown.

#include <functional>
#include <memory>

#include "platform/uikit/view/UIView.h"

class UIButton;

class KLConfirmBookView : public UIView {
public:
    using Block = std::function<void()>;
    static constexpr const char* kLoadingText = "费用计算中...";

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    void setBlockConfirmTouched(Block block) { blockConfirmTouched_ = std::move(block); }
    void confirmAction();
    void startLoading();
    void stopLoading();
    bool isLoading() const;

    std::shared_ptr<UIButton> confirmButton;
    UIViewRef contentView;

private:
    void commonInit();

    Block blockConfirmTouched_;
};
using KLConfirmBookViewRef = std::shared_ptr<KLConfirmBookView>;

// A row stating what a successful 1+1 ride refunds: "拼车成功后可返%@元", the amount and
// "元" in orange, the rest grey. Placed by no form at present.
class KLMultiRideOpenView : public UIView {
public:
    static std::shared_ptr<KLMultiRideOpenView> loadFromNib();
    void setMultiSavePriceInfo(const std::string& amount);

    std::shared_ptr<class UILabel> descLabel;
    std::shared_ptr<class UISwitch> openSwitch;
};

// The going and return dates of a round trip, each "今天(周一)08:30". Placed by no form at
// present.
class KLRoundTripInfoView : public UIView {
public:
    static std::shared_ptr<KLRoundTripInfoView> initViewWithNibNamed(const std::string& name);
    void setGoDateReturnDate(const std::string& go, const std::string& back);

    std::shared_ptr<class UILabel> goDateLabel;
    std::shared_ptr<class UILabel> returnDateLabel;
};
