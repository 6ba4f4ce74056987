#pragma once
// The price area of the booking forms. It shows what the passenger will pay, "%.2f元" of
// max(0, suggested − coupon) + unit cost + thanks fee (in whole fen), a line of small
// print (with "优惠券已抵%.1f元" in front while a coupon applies, the amount rounded to a tenth,
// halves away from zero, and drawn orange), and, when the server offers the 1+1 shared ride
// and the passenger asks for it, the 1+1 area: "相当于%.2f元", the discount "享%ld折" or
// "享%.1f折" of 100 less the saving, and the price without 1+1. Without a price the panel is
// hidden; an area the server does not serve shows the not-served view instead (until
// setIsUnsupported(false)). The unit cost enters the 1+1 prices only with a coupon.
//
// setPriceEntity only stores and runs the updated block; the owner redraws with
// updatePriceWithMultiRide. setThanksfee redraws the main price alone; a fee below 0 (or no
// number) is none.

#include <functional>
#include <memory>
#include <string>

#include "booking/PriceEntity.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UILabel;
class KLLabel;

class KLPriceView : public UIView {
public:
    using Block = std::function<void()>;
    static constexpr CGFloat kPanelHeight = 73;

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    const PriceEntityRef& priceEntity() const { return priceEntity_; }
    void setPriceEntity(const PriceEntityRef& price);
    double thanksfee() const { return thanksfee_; }
    void setThanksfee(double fee);
    const std::string& tipsText() const { return tipsText_; }
    void setTipsText(const std::string& text) { tipsText_ = text; }
    bool isUnsupported() const { return isUnsupported_; }
    void setIsUnsupported(bool on);
    void setHideInsuranceBtn(bool hide);
    // nil before the first price with thanks-fee rules.
    std::shared_ptr<TipInfoEntity> tipInfoEntity() const { return priceEntity_ ? priceEntity_->tip_info : nullptr; }
    void updatePriceWithMultiRide(bool multiRide, bool isRoundway);

    void setBlockPriceUpdated(Block block) { blockPriceUpdated_ = std::move(block); }
    void setBlockCheckFavour(Block block) { blockCheckFavour_ = std::move(block); }
    void setBlockUnsupport(Block block) { blockUnsupport_ = std::move(block); }
    void setBlockInsurance(Block block) { blockInsurance_ = std::move(block); }

    void insuranceInfo();
    void checkFavour();
    void checkUnsupport();
    void layoutSubviews() override;

    // "享8.5折" for a saving of "15%"; the leading whole number of the text, without its last
    // character when it holds "%".
    static std::string discountText(const std::string& multiSavePriceInfo);
    // "优惠券已抵%.1f元" of the coupon rounded to a tenth.
    static std::string couponText(double coupon);

    // Outlets of the interface file.
    UIViewRef contentView;
    UIViewRef unsupportedView;
    std::shared_ptr<UILabel> priceLabel;
    std::shared_ptr<UILabel> tipsLabel;
    std::shared_ptr<UIButton> insuranceInfoButton;
    std::shared_ptr<UIButton> infoButton;
    std::shared_ptr<UILabel> infoLabel;
    UIViewRef infoView;
    std::shared_ptr<KLLabel> discountLabel;
    std::shared_ptr<UILabel> pinLabel;
    std::shared_ptr<UILabel> pinPriceLabel;
    std::shared_ptr<UILabel> noPinLabel;
    std::shared_ptr<UILabel> noPinPriceLabel;
    std::shared_ptr<UIButton> unSupportBtn;

private:
    void commonInit();
    void p_reloadPrice();

    PriceEntityRef priceEntity_;
    double thanksfee_ = 0;
    std::string tipsText_;
    bool isUnsupported_ = false;
    Block blockPriceUpdated_;
    Block blockCheckFavour_;
    Block blockUnsupport_;
    Block blockInsurance_;
};
using KLPriceViewRef = std::shared_ptr<KLPriceView>;
