/*
 * Builds the booking panel's two faces, the price view and the not-served view, and decides which
 * one shows and with what text. Loading the nib creates both and fills the outlets; commonInit
 * then pins them to the panel and wires the buttons to optional blocks. The setters mostly store
 * state, and updatePriceWithMultiRide turns that state into visible labels, ending with the main
 * price. The not-served flag outranks the price there, and a missing price hides the whole panel.
 */
#include "booking/KLPriceView.h"

#include <algorithm>
#include <cmath>

#include "core/model/KLReplyMoney.h"
#include "core/store/CommonConfigsEntity.h"
#include "core/store/KLCommonConfigsManager.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIBezierPath.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLLabel.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLPriceView) {}

namespace {

constexpr UIViewAutoresizing kPriceStretches = UIViewAutoresizingFlexibleWidth;
constexpr UIViewAutoresizing kPriceKeepsRight = UIViewAutoresizingFlexibleLeftMargin;

// Two views in one file: the price display (price, info button, small print with the
// insurance button, the round-trip note and the 1+1 area on the right) and the not-served
// view (a note and its link).
[[maybe_unused]] const bool kPriceViewNibRegistered = [] {
    // Registered during static initialisation, so the name is known before a panel loads it. The
    // builder itself runs at each load and hands its views to the owner through the outlets.
    platform::registerNib("KLPriceView", [](const id& owner, const ValueDictionary&) {
        auto view = std::dynamic_pointer_cast<KLPriceView>(owner);
        const CGFloat W = 375;
        auto content = alloc<UIView>();
        content->initFromNib(CGRectMake(0, 0, W, KLPriceView::kPanelHeight));
        auto price = UILabel_Plain::label(CGRectMake(17, 6, 180, 32), 26, KLPalette::accent());
        auto info = UIButton::buttonWithType(UIButtonTypeCustom);
        info->initFromNib(CGRectMake(200, 10, 24, 24));
        info->setImage(UIImage::imageNamed("icon_price_info"), UIControlStateNormal);
        // The width leaves room for the insurance button: the text runs from 17 to 328 (375 - 34 -
        // 30 = 311 wide), and the button starts at 334.
        auto tips = UILabel_Plain::label(CGRectMake(17, 44, W - 34 - 30, 20), 12, KLPalette::textSecondary());
        tips->setAutoresizingMask(kPriceStretches);
        auto insurance = UIButton::buttonWithType(UIButtonTypeCustom);
        insurance->initFromNib(CGRectMake(W - 17 - 24, 42, 24, 24));
        insurance->setImage(UIImage::imageNamed("icon_insurance_info"), UIControlStateNormal);
        insurance->setAutoresizingMask(kPriceKeepsRight);
        auto note = UILabel_Plain::label(CGRectMake(W / 2, 10, W / 2 - 17, 24), 12, KLPalette::textSecondary(), NSTextAlignmentRight);
        note->setText("往返价格，含返程费用");
        note->setAutoresizingMask(kPriceKeepsRight);
        note->setHidden(true);
        auto area = alloc<UIView>();
        // The area covers the same right-hand part as the round-trip note, so both start hidden
        // and updatePriceWithMultiRide shows at most one of them.
        area->initFromNib(CGRectMake(W / 2 - 10, 2, W / 2 - 7, 40));
        area->setAutoresizingMask(kPriceKeepsRight);
        area->setHidden(true);
        auto pin = UILabel_Plain::label(CGRectMake(0, 0, 60, 20), 12, KLPalette::textMain());
        pin->setText("拼车1+1");
        auto pinPrice = UILabel_Plain::label(CGRectMake(60, 0, 90, 20), 12, KLPalette::accent());
        auto discount = alloc<KLLabel>();
        discount->initFromNib(CGRectMake(150, 1, 40, 18));
        discount->setFont(UIFont::systemFontOfSize(10));
        discount->setTextColor(UIColor::whiteColor());
        discount->setBackgroundColor(KLPalette::accent());
        discount->setEdgeInsets(UIEdgeInsetsMake(2.5, 2.5, 2.5, 2.5));
        auto noPin = UILabel_Plain::label(CGRectMake(0, 20, 60, 20), 12, KLPalette::textMain());
        noPin->setText("不拼车");
        auto noPinPrice = UILabel_Plain::label(CGRectMake(60, 20, 90, 20), 12, KLPalette::textSecondary());
        for (const auto& part : std::vector<UIViewRef>{pin, pinPrice, discount, noPin, noPinPrice}) area->addSubview(part);
        for (const auto& part : std::vector<UIViewRef>{price, info, tips, insurance, note, area}) content->addSubview(part);

        auto unsupported = alloc<UIView>();
        unsupported->initFromNib(CGRectMake(0, 0, W, KLPriceView::kPanelHeight));
        auto sorry = UILabel_Plain::label(CGRectMake(17, 10, W - 34, 22), 15, KLPalette::textMain(), NSTextAlignmentCenter);
        sorry->setText("当前区域暂未开通服务");
        sorry->setAutoresizingMask(kPriceStretches);
        auto link = UIButton::buttonWithType(UIButtonTypeCustom);
        link->initFromNib(CGRectMake((W - 140) / 2, 38, 140, 26));
        link->setTitle("查看开通区域", UIControlStateNormal);
        link->setTitleColor(KLPalette::accent(), UIControlStateNormal);
        link->titleLabel()->setFont(UIFont::systemFontOfSize(13));
        // Flexible margins on both sides keep the fixed 140-point link centred when the panel is
        // wider than 375.
        link->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
        unsupported->addSubview(sorry);
        unsupported->addSubview(link);
        // With an owner of another class the cast gives null: the views are still built and
        // returned, but no outlet is set.
        if (view) {
            view->contentView = content;
            view->unsupportedView = unsupported;
            view->priceLabel = price;
            view->tipsLabel = tips;
            view->insuranceInfoButton = insurance;
            view->infoButton = info;
            view->infoLabel = note;
            view->infoView = area;
            view->discountLabel = discount;
            view->pinLabel = pin;
            view->pinPriceLabel = pinPrice;
            view->noPinLabel = noPin;
            view->noPinPriceLabel = noPinPrice;
            view->unSupportBtn = link;
        }
        return std::vector<id>{content, unsupported};
    });
    return true;
}();

std::string yuan(double amount) { return NSString::stringWithFormat("%.2f元", {amount}); }

}  // namespace

void KLPriceView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    commonInit();
}

void KLPriceView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    commonInit();
}

// Shared by both ways of creating the view. The nib has to load first, because the steps below
// work on the outlets it fills.
void KLPriceView::commonInit() {
    loadNibNamed(nullptr, "KLPriceView", self());
    setBackgroundColor(UIColor::whiteColor());
    for (const auto& part : {contentView, unsupportedView}) {
        if (!part) continue;
        addSubview(part);
        // The views were laid out for a width of 375; pinning the edges makes them follow the
        // panel's real size.
        cb::make(part, [&](cb::Maker& m) { m.edges().equalTo(self<UIView>()); });
    }
    if (insuranceInfoButton) insuranceInfoButton->addTarget(self(), SEL("insuranceInfo", &KLPriceView::insuranceInfo), UIControlEventTouchUpInside);
    if (infoButton) infoButton->addTarget(self(), SEL("checkFavour", &KLPriceView::checkFavour), UIControlEventTouchUpInside);
    if (unSupportBtn) unSupportBtn->addTarget(self(), SEL("checkUnsupport", &KLPriceView::checkUnsupport), UIControlEventTouchUpInside);
    if (unsupportedView) unsupportedView->setHidden(true);
    // The panel starts hidden and without a price. It appears once updatePriceWithMultiRide finds
    // a price or the area is marked as not served.
    setHidden(true);
    setPriceEntity(nullptr);
}

void KLPriceView::setPriceEntity(const PriceEntityRef& price) {
    // Stored before the block runs, so an owner that calls updatePriceWithMultiRide from the block
    // already draws the new price.
    priceEntity_ = price;
    if (blockPriceUpdated_) blockPriceUpdated_();
}

// NaN also fails the comparison with 0 and so becomes no fee, which keeps it out of the sums
// below.
void KLPriceView::setThanksfee(double fee) {
    // An older order's price below its suggested one, or fee rules offering a figure below 0,
    // add no fee: the booking never sends a price below the suggested one.
    thanksfee_ = fee > 0 ? fee : 0;
    p_reloadPrice();
}

// Without a price the three amounts count as 0, leaving just the thanks fee. For a suggested 30,
// coupon 5, unit cost 2 and fee 3 the label reads 30.00元; with a suggested 10 and coupon 15 the
// difference stops at 0 and it reads 5.00元.
void KLPriceView::p_reloadPrice() {
    const double suggest = priceEntity_ ? priceEntity_->suggest_price : 0;
    const double coupon = priceEntity_ ? priceEntity_->coupon_price : 0;
    const double unit = priceEntity_ ? priceEntity_->unit_cost : 0;
    const double total = KLReplyMoney::priceLess(suggest, coupon, {unit, thanksfee_});
    if (priceLabel) priceLabel->setText(yuan(total));
    // The info button is placed by the width of the price text, so a new text needs a new layout
    // pass.
    setNeedsLayout();
}

// Turning this on reveals the panel even without a price. Turning it off swaps the two views back
// but leaves the panel's own visibility to the next updatePriceWithMultiRide.
void KLPriceView::setIsUnsupported(bool on) {
    isUnsupported_ = on;
    if (on) setHidden(false);
    if (contentView) contentView->setHidden(on);
    if (unsupportedView) unsupportedView->setHidden(!on);
}

// Works in one direction: true hides the button, false leaves it as it is.
void KLPriceView::setHideInsuranceBtn(bool hide) {
    if (hide && insuranceInfoButton) insuranceInfoButton->setHidden(true);
}

// Turns a saving into the share still paid, in tenths. "15%" becomes 15, then d = 85, which is not
// a multiple of ten and gives "享8.5折"; "20%" gives d = 80 and "享8折". Decimals of the saving are
// dropped, and a text without a leading number counts as a saving of 0.
std::string KLPriceView::discountText(const std::string& multiSavePriceInfo) {
    std::string text = multiSavePriceInfo;
    if (NSString::containsString(text, "%") && NSString::length(text) > 0) text = NSString::substringToIndex(text, NSString::length(text) - 1);
    const long saving = static_cast<long>(NSString::integerValue(text));
    const long d = 100 - saving;
    if (d % 10 != 0) return NSString::stringWithFormat("享%.1f折", {static_cast<double>(d) / 10});
    return NSString::stringWithFormat("享%ld折", {d / 10});
}

std::string KLPriceView::couponText(double coupon) {
    return NSString::stringWithFormat("优惠券已抵%.1f元", {KLReplyMoney::toTenth(coupon)});
}

// Redraws everything from the stored price, fee and small print. The order of the checks matters:
// not served first, then no price, and past that point priceEntity_ can be dereferenced.
void KLPriceView::updatePriceWithMultiRide(bool multiRide, bool isRoundway) {
    if (isUnsupported_) {
        setHidden(false);
        if (contentView) contentView->setHidden(true);
        if (unsupportedView) unsupportedView->setHidden(false);
        return;
    }
    if (contentView) contentView->setHidden(false);
    if (unsupportedView) unsupportedView->setHidden(true);
    if (!priceEntity_) {
        setHidden(true);
        return;
    }
    setHidden(false);
    // Reset on each call, since an earlier round trip may have left the note visible.
    infoLabel->setHidden(true);
    const PriceEntity& p = *priceEntity_;
    auto configs = KLCommonConfigsManager::sharedInstance()->configs();
    // The 1+1 area needs all four: loaded configs, the feature enabled in them, the passenger's
    // request, and a saving text from which the discount can be made.
    const bool showsMultiRide = configs && configs->hasMultiRideEnabled() && multiRide && !p.multi_save_price_info.empty();
    if (showsMultiRide) {
        infoView->setHidden(false);
        pinPriceLabel->setText("相当于" + yuan(KLReplyMoney::sum({p.multi_price, thanksfee_})));
        discountLabel->setText(discountText(p.multi_save_price_info));
        // The mask below is cut from the label's bounds, so the label must take the size of its
        // new text first.
        discountLabel->sizeToFit();
        auto mask = CAShapeLayer::layer();
        mask->setPath(UIBezierPath::bezierPathWithRoundedRect(discountLabel->bounds(), UIRectCornerTopLeft | UIRectCornerBottomRight,
                                                              CGSizeMake(5, 5))
                          ->CGPath());
        discountLabel->layer()->setMask(mask);
        discountLabel->setClipsToBounds(true);
        noPinPriceLabel->setText(yuan(KLReplyMoney::sum({p.suggest_price, thanksfee_})));
    } else {
        infoView->setHidden(true);
        // The round-trip note is considered just when the 1+1 area is hidden, because they share
        // the same place.
        if (isRoundway) {
            infoLabel->setHidden(false);
            infoButton->setHidden(true);
        }
    }
    // A coupon overwrites the two prices set above with reduced ones. With a suggested 30, a 1+1
    // price of 24, coupon 5, unit cost 2 and fee 3 they become 30.00 and 24.00. The labels are
    // filled even while their area is hidden.
    if (p.coupon_price > 0) {
        const std::string coupon = couponText(p.coupon_price);
        // Must use the same rounding and format as couponText, or the search for the amount would
        // find nothing and leave it uncoloured.
        const std::string amount = NSString::stringWithFormat("%.1f", {KLReplyMoney::toTenth(p.coupon_price)});
        auto text = NSMutableAttributedString::attributedStringWithString(coupon + "  " + tipsText_);
        const NSRange at = NSString::rangeOfString(coupon, amount);
        // The range was found in the coupon text alone; it also fits the combined text because the
        // coupon text comes first there.
        if (at.found()) text->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::accent()), at);
        tipsLabel->setAttributedText(text);
        noPinPriceLabel->setText(yuan(KLReplyMoney::priceLess(p.suggest_price, p.coupon_price, {p.unit_cost, thanksfee_})));
        pinPriceLabel->setText("相当于" + yuan(KLReplyMoney::priceLess(p.multi_price, p.coupon_price, {p.unit_cost, thanksfee_})));
    } else {
        // A text given to setTipsText is merely stored and reaches the label here or in the coupon
        // branch.
        tipsLabel->setText(tipsText_);
    }
    p_reloadPrice();
}

void KLPriceView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!priceLabel || !infoButton) return;
    // The info button follows the price's text.
    const CGSize text = priceLabel->sizeThatFits(CGSizeMake(1000, priceLabel->frame().size.height));
    CGRect frame = infoButton->frame();
    // The text width is capped at the label's width, as a longer price is cut there. A text 95
    // wide puts the button at 17 + 95 + 4 = 116; the furthest it can go with a label 180 wide is
    // 201.
    frame.origin.x = priceLabel->frame().origin.x + std::min(text.width, priceLabel->frame().size.width) + 4;
    infoButton->setFrame(frame);
}

void KLPriceView::insuranceInfo() {
    if (blockInsurance_) blockInsurance_();
}

void KLPriceView::checkFavour() {
    if (blockCheckFavour_) blockCheckFavour_();
}

void KLPriceView::checkUnsupport() {
    if (blockUnsupport_) blockUnsupport_();
}
