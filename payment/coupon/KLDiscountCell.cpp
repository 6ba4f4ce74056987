/*
 * Builds the coupon row in code under its interface-file name and fills it from one coupon. The
 * registered builder fixes frames, fonts and the hidden chosen mark;
 * configCellWithUserCouponEntity then sets texts, colours and images, and can be called again with
 * another coupon because it sets the badge's visibility in both branches. One flag, `greyed`,
 * drives colours and images together. validityText and conditionsWithFiller work out their strings
 * without touching a cell.
 */
#include "payment/coupon/KLDiscountCell.h"

#include <cmath>

#include "core/util/ApplicationUtils.h"
#include "payment/coupon/UserCouponEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSNumberFormatter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLDiscountCell) {}

namespace {

// "隐形" sixteen times: 32 characters of filler.
constexpr const char* kDiscountFiller = "隐形隐形隐形隐形隐形隐形隐形隐形隐形隐形隐形隐形隐形隐形隐形隐形";

UIColorRef discountGrey(int level) { return KLPalette::rgb(level, level, level); }

// The clear background lets the ticket image behind the label show through.
std::shared_ptr<UILabel> discountLabel(const CGRect& frame, CGFloat size, NSTextAlignment alignment = NSTextAlignmentLeft) {
    auto label = alloc<UILabel>();
    label->initFromNib(frame);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextAlignment(alignment);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

[[maybe_unused]] const bool kDiscountCellNibRegistered = [] {
    // A ticket 345 x 105 on the grey page: the amount on the left part, the texts on the right.
    platform::registerNib("KLDiscountCell", [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLDiscountCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, KLDiscountCell::kRowHeight));
        auto content = cell->contentView();
        cell->backView = alloc<UIView>();
        // The ticket leaves 15 points on both sides of a 375-point row (15 + 345 + 15) and 10
        // above it; 10 + 105 gives kRowHeight, 115.
        cell->backView->initFromNib(CGRectMake(15, 10, 345, 105));
        cell->backView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        content->addSubview(cell->backView);
        cell->couponBackImage = alloc<UIImageView>();
        cell->couponBackImage->initFromNib(cell->backView->bounds());
        cell->couponBackImage->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // Added before the other subviews of the ticket, so that it lies behind them.
        cell->backView->addSubview(cell->couponBackImage);
        cell->couponLabelImage = alloc<UIImageView>();
        cell->couponLabelImage->initFromNib(CGRectMake(0, 0, 36, 36));
        cell->backView->addSubview(cell->couponLabelImage);

        cell->priceView = alloc<UIView>();
        cell->priceView->initFromNib(CGRectMake(0, 0, 110, 105));
        cell->backView->addSubview(cell->priceView);
        // The amount is right-aligned and ends at 86, with the unit starting at 88, so the two
        // stay together whatever the number of digits.
        cell->priceLabel = discountLabel(CGRectMake(4, 22, 82, 40), 28, NSTextAlignmentRight);
        cell->priceLabel->setFont(UIFont::boldSystemFontOfSize(28));
        cell->priceType = discountLabel(CGRectMake(88, 36, 20, 20), 13);
        cell->mostAvailableLabel = discountLabel(CGRectMake(4, 66, 102, 16), 10, NSTextAlignmentCenter);
        for (const auto& label : {cell->priceLabel, cell->priceType, cell->mostAvailableLabel}) cell->priceView->addSubview(label);

        // Ends at 312, 4 points before the chosen mark at 316.
        cell->discountNameLabel = discountLabel(CGRectMake(122, 14, 190, 20), 16);
        // As high as the two lines it is made for.
        cell->discountDetail = discountLabel(CGRectMake(122, 38, 200, std::ceil(2 * UIFont::systemFontOfSize(12)->lineHeight())), 12);
        cell->discountDetail->setNumberOfLines(2);
        cell->endtimeLabel = discountLabel(CGRectMake(122, 78, 200, 16), 11);
        for (const auto& label : {cell->discountNameLabel, cell->discountDetail, cell->endtimeLabel}) {
            label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
            cell->backView->addSubview(label);
        }
        cell->checkImage = alloc<UIImageView>();
        cell->checkImage->initFromNib(CGRectMake(316, 12, 18, 18));
        // The flexible left margin keeps the mark at the right edge when the ticket grows wider
        // than 345.
        cell->checkImage->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        cell->checkImage->setImage(UIImage::imageNamed("b14_checkbox_check"));
        // The mark starts hidden, and configCellWithUserCouponEntity does not touch it; showing it
        // is up to the owner of the row.
        cell->checkImage->setHidden(true);
        cell->backView->addSubview(cell->checkImage);
        return std::vector<id>{cell};
    });
    return true;
}();

// The text with its last `tail` characters in the 17-point system font.
NSAttributedStringRef discountAmountText(const std::string& text, NSUInteger tail, const UIFontRef& font) {
    // For "12.50" with a tail of 2 the length is 5, and the range (3, 2) covers "50".
    auto out = NSMutableAttributedString::attributedStringWithString(text);
    const NSUInteger length = NSString::length(text);
    // The font for the whole text has to go on first, as the smaller font then replaces it on the
    // tail. Without a font the front part carries no font attribute.
    if (font) out->addAttribute(NSFontAttributeName, Value(font), NSMakeRange(0, length));
    // Limits the tail to the text, since `length - cut` is unsigned and would wrap round for a
    // text shorter than the tail.
    const NSUInteger cut = std::min(tail, length);
    out->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(17)), NSMakeRange(length - cut, cut));
    return out;
}

// Tests the shape only: 14 digits with a month of 13 pass. validityText therefore also deals with
// an empty result from the formatter.
bool isCompactTime(const std::string& text) {
    if (text.size() != 14) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

// Works down from the end time: without a usable end there is no text at all, and without a usable
// begin only the end is named. The shape is tested first, which also makes the substr calls below
// valid.
std::string KLDiscountCell::validityText(const std::string& begin, const std::string& end) {
    if (!isCompactTime(end)) return {};
    const std::string endDay = ApplicationUtils::formatBasicTime(end, "yyyy/MM/dd");
    if (endDay.empty()) return {};
    if (!isCompactTime(begin)) return ApplicationUtils::formatBasicTime(end, "yyyy/MM/dd前有效");
    // Characters 4 to 7 are the month and day. "20160501000000" and "20160531235959" give "0501"
    // and "0531", which differ, so the text becomes a range.
    if (begin.substr(4, 4) == end.substr(4, 4)) return endDay + "有效";
    const std::string beginDay = ApplicationUtils::formatBasicTime(begin, "yyyy/MM/dd");
    // A begin of 14 digits that the formatter turns into nothing is treated like a missing one.
    if (beginDay.empty()) return ApplicationUtils::formatBasicTime(end, "yyyy/MM/dd前有效");
    return beginDay + "至" + endDay + "有效";
}

std::pair<std::string, std::size_t> KLDiscountCell::conditionsWithFiller(const std::string& conditions) {
    // Counts characters, not bytes: "仅限同城" is 4 here but 12 bytes in UTF-8.
    const NSUInteger length = NSString::length(conditions);
    if (length >= kConditionsLength) return {conditions, 0};
    // Cannot wrap below zero after the test above, and is at most 32, the length of the filler.
    // With 4 characters of conditions 28 are added; empty conditions take all 32.
    const std::size_t fill = kConditionsLength - length;
    return {conditions + NSString::substringToIndex(kDiscountFiller, fill), fill};
}

// `isMunu` switches the greying off: with it, a coupon whose `enable` is 0 is drawn in the normal
// colours. A null coupon is stored, but the views keep what they showed.
void KLDiscountCell::configCellWithUserCouponEntity(const std::shared_ptr<UserCouponEntity>& coupon, bool isMunu) {
    userCouponEntity = coupon;
    if (!coupon) return;
    const auto& set = coupon->coupon_set_info;
    const bool greyed = !isMunu && coupon->enable == 0;
    const UIColorRef amountColour = greyed ? discountGrey(236) : KLPalette::accent();
    const UIColorRef dimColour = greyed ? discountGrey(236) : KLPalette::rgb(163, 162, 161);

    const UIFontRef amountFont = UIFont::boldSystemFontOfSize(28);
    // A coupon without a kind falls into the other branch and is shown as a fixed amount.
    if (set && set->coupon_type == 2) {
        // The share left to pay becomes tenths: 0.85 gives 8.5, drawn as "8.5折" with the last
        // digit small.
        const float tenths = set->discount * 10.0f;
        priceLabel->setAttributedText(discountAmountText(NSString::stringWithFormat("%.1f", tenths), 1, amountFont));
        priceType->setText("折");
        // For a discount coupon `price` is not the headline amount but the limit named in the
        // badge.
        mostAvailableLabel->setText("最多可抵" +
                                    NSNumberFormatter::localizedStringFromNumber(coupon->price, NSNumberFormatterDecimalStyle) + "元");
        mostAvailableLabel->setHidden(false);
    } else {
        // The format always writes two decimals, so a tail of 2 is exactly the part after the
        // point: 12.5 becomes "12.50" with "50" small.
        priceLabel->setAttributedText(discountAmountText(NSString::stringWithFormat("%.2f", coupon->price), 2, amountFont));
        priceType->setText("元");
        mostAvailableLabel->setHidden(true);
    }
    priceLabel->setTextColor(amountColour);
    priceType->setTextColor(amountColour);
    mostAvailableLabel->setTextColor(dimColour);

    discountNameLabel->setText(set ? set->title : std::string());
    discountNameLabel->setTextColor(greyed ? discountGrey(236) : discountGrey(51));

    // `conditions` already includes the filler, so `length` below counts both: 4 real characters
    // and 28 of filler make 32.
    const auto [conditions, filler] = conditionsWithFiller(set ? set->descriptio : std::string());
    auto detail = NSMutableAttributedString::attributedStringWithString(conditions);
    const NSUInteger length = NSString::length(conditions);
    // The filler gets the same font as the text, as it has to take up room like real characters;
    // only its colour differs.
    detail->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(12)), NSMakeRange(0, length));
    detail->addAttribute(NSForegroundColorAttributeName, Value(greyed ? discountGrey(236) : discountGrey(102)),
                         NSMakeRange(0, length - filler));
    if (filler > 0) {
        // The clear colour hides the filler while it still takes part in the line layout. The
        // range starts where the visible colour stops.
        detail->addAttribute(NSForegroundColorAttributeName, Value(UIColor::clearColor()), NSMakeRange(length - filler, filler));
    }
    discountDetail->setAttributedText(detail);

    endtimeLabel->setText(validityText(coupon->valid_begin_time, coupon->expire_time));
    endtimeLabel->setTextColor(dimColour);

    auto background = UIImage::imageNamed(greyed ? "b16_bg_coupon_grey" : "b16_bg_coupon");
    // The 25 points at the left and right ends keep their shape and only the middle stretches, so
    // the ticket's ends are not distorted on a wider row. A missing image gives an empty view.
    couponBackImage->setImage(background ? background->resizableImageWithCapInsets(UIEdgeInsetsMake(0, 25, 0, 25)) : nullptr);
    couponLabelImage->setImage(UIImage::imageNamed(greyed ? "b16_bg_coupon_label_grey" : "b16_bg_coupon_label"));
    // Row and content view stay clear, so that the page shows around the ticket.
    setBackgroundColor(UIColor::clearColor());
    contentView()->setBackgroundColor(UIColor::clearColor());
    setSelectionStyle(UITableViewCellSelectionStyleNone);
}
