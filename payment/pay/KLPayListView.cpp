/*
 * Builds the breakdown in code and fills in its texts. A constant initialised at start-up
 * registers a builder for "KLPayList"; loadFromNib runs it through the nib loader, widens the
 * result to the screen and draws the separators. The builder stores the labels, buttons and images
 * in the view's public fields, so the setters have something to write to only after loading. Each
 * setter checks its field first and draws nothing when it is empty.
 */
#include "payment/pay/KLPayListView.h"

#include "core/model/KLReplyMoney.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLPayListView) {}

namespace {

UIColorRef payListDark() { return KLPalette::rgb(61, 61, 61); }
UIColorRef payListLight() { return KLPalette::rgb(179, 179, 179); }

// Rows are laid out for a width of 375 points. The flexible width makes them follow the list when
// loadFromNib gives it the screen's width; top and height stay fixed.
UIViewRef payListRow(const CGRect& frame) {
    auto row = alloc<UIView>();
    row->initFromNib(frame);
    row->setBackgroundColor(UIColor::whiteColor());
    row->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return row;
}

// The lambda is called on the spot, so the registration is a side effect of initialising the
// constant. Nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool kPayListNibRegistered = [] {
    platform::registerNib("KLPayList", [](const id&, const ValueDictionary&) {
        const CGFloat width = 375;
        auto list = alloc<KLPayListView>();
        list->initFromNib(CGRectMake(0, 0, width, KLPayListView::kHeight));
        // The order row.
        auto order = payListRow(CGRectMake(0, 15, width, 65));
        list->addSubview(order);
        list->rideDesLabel = UILabel_Plain::label(CGRectMake(15, 8, 200, 49), 16, payListDark());
        list->rideDesLabel->setNumberOfLines(2);
        list->totalMoneyLabel = UILabel_Plain::label(CGRectMake(width - 175, 8, 160, 49), 16, payListDark(), NSTextAlignmentRight);
        list->totalMoneyLabel->setNumberOfLines(2);
        // Keeps the distance to the right edge: the label spans 200 to 360 of 375, and on a row
        // widened to 414 it spans 239 to 399, still 15 from the edge.
        list->totalMoneyLabel->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        order->addSubview(list->rideDesLabel);
        order->addSubview(list->totalMoneyLabel);
        // The coupon row: the caption, the coupon, the count and the arrow under one button.
        auto coupon = payListRow(CGRectMake(0, 95, width, 45));
        list->addSubview(coupon);
        coupon->addSubview(UILabel_Plain::label(CGRectMake(15, 12, 60, 21), 15, payListDark()));
        // No field keeps this caption, so it is fetched back as the row's last subview. The text
        // must be set before anything else is added to the row.
        std::dynamic_pointer_cast<UILabel>(coupon->subviews().back())->setText("优惠券");
        list->couponNum = UILabel_Plain::label(CGRectMake(65, 12, 100, 21), 14, payListLight());
        list->discountTypeLabel = UILabel_Plain::label(CGRectMake(width - 215, 12, 180, 21), 14, payListLight(), NSTextAlignmentRight);
        list->discountTypeLabel->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        list->coupouImage = alloc<UIImageView>();
        list->coupouImage->initFromNib(CGRectMake(width - 27, 16, 8, 13));
        list->coupouImage->setImage(UIImage::imageNamed("B1_icon_arrow_small"));
        list->coupouImage->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        list->discountBtn = UIButton::buttonWithType(UIButtonTypeCustom);
        list->discountBtn->initFromNib(coupon->bounds());
        list->discountBtn->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        // Later subviews lie in front, so the button comes last: it spans the row and takes the
        // taps on the labels beneath it.
        for (const UIViewRef& view : std::initializer_list<UIViewRef>{list->couponNum, list->discountTypeLabel,
                                                                       list->coupouImage, list->discountBtn}) {
            coupon->addSubview(view);
        }
        // The balance row: the caption and its amount, the check box on the right.
        list->balanceView = payListRow(CGRectMake(0, 140, width, 45));
        list->addSubview(list->balanceView);
        list->balanceLabel = UILabel_Plain::label(CGRectMake(15, 12, 40, 21), 15, payListDark());
        list->balanceLabel->setText("余额");
        list->balanceCostLabel = UILabel_Plain::label(CGRectMake(50, 12, 200, 21), 14, payListLight());
        list->balanceIconImage = alloc<UIImageView>();
        list->balanceIconImage->initFromNib(CGRectMake(width - 33, 13.5, 18, 18));
        list->balanceIconImage->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        list->balanceBtn = UIButton::buttonWithType(UIButtonTypeCustom);
        list->balanceBtn->initFromNib(list->balanceView->bounds());
        list->balanceBtn->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        for (const UIViewRef& view : std::initializer_list<UIViewRef>{list->balanceLabel, list->balanceCostLabel,
                                                                       list->balanceIconImage, list->balanceBtn}) {
            list->balanceView->addSubview(view);
        }
        // The amount still to pay.
        auto due = payListRow(CGRectMake(0, 200, width, 45));
        // This row ends at 200 + 45 = 245, which is kHeight. A changed row height has to be
        // carried into the rows below, kHeight and the separators in loadFromNib.
        list->addSubview(due);
        due->addSubview(UILabel_Plain::label(CGRectMake(15, 12, 100, 21), 15, payListDark()));
        std::dynamic_pointer_cast<UILabel>(due->subviews().back())->setText("还需支付");
        list->needPayLabel = UILabel_Plain::label(CGRectMake(width - 215, 12, 200, 21), 16, KLPalette::accent(), NSTextAlignmentRight);
        list->needPayLabel->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        due->addSubview(list->needPayLabel);
        return std::vector<id>{list};
    });
    return true;
}();

// Joins first, lightTail and second: first in its own colour, the rest in grey, second in a
// smaller font and with its own line break. For "￥23.50", "元" and "\n（含感谢费2元）" the lengths are 6,
// 1 and 9: size 16 covers 0 to 6, size 13 covers 7 to 15, grey begins at 6.
NSAttributedStringRef payListTwoLines(const std::string& first, const UIColorRef& firstColour, const std::string& second,
                                      NSTextAlignment alignment, const std::string& lightTail = {}) {
    const std::string whole = first + lightTail + second;
    auto text = NSMutableAttributedString::attributedStringWithString(whole);
    // Ranges count units as NSString does, not bytes: "￥" is three bytes in UTF-8 but one unit, so
    // std::string::size would push the ranges past the end.
    const NSUInteger firstLength = NSString::length(first);
    const NSUInteger tailLength = NSString::length(lightTail);
    const NSUInteger total = NSString::length(whole);
    text->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(16)), NSMakeRange(0, firstLength + tailLength));
    text->addAttribute(NSForegroundColorAttributeName, Value(firstColour), NSMakeRange(0, firstLength));
    text->addAttribute(NSForegroundColorAttributeName, Value(payListLight()), NSMakeRange(firstLength, total - firstLength));
    if (total > firstLength + tailLength) {
        text->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(13)),
                           NSMakeRange(firstLength + tailLength, total - firstLength - tailLength));
    }
    auto paragraph = alloc<NSMutableParagraphStyle>();
    paragraph->setAlignment(alignment);
    if (!second.empty()) paragraph->setLineSpacing(4);
    text->addAttribute(NSParagraphStyleAttributeName, Value(paragraph), NSMakeRange(0, total));
    return text;
}

}  // namespace

std::shared_ptr<KLPayListView> KLPayListView::loadFromNib() {
    auto list = loadLastNibObject<KLPayListView>("KLPayList");
    if (!list) return nullptr;
    CGRect frame = list->frame();
    frame.size.width = UIScreen::mainScreen()->bounds().size.width;
    list->setFrame(frame);
    list->setBackgroundColor(KLPalette::pageBackground());
    // The top and bottom edges of the rows. The coupon row ends where the balance row starts, so
    // the line at 140 serves both.
    for (CGFloat y : {15, 80, 95, 140, 185, 200, 245}) {
        auto line = ApplicationUtils::addLineWithFram(CGRectMake(0, y, frame.size.width, 0.5), list);
        line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    }
    return list;
}

// Any other type gets the last note, the initial 0 of type_ included.
std::string KLPayListView::insuranceNote(long type) {
    if (type == 7) return "含高速费及四十万保险";
    if (type == 21) return "含高速费及最高四十万保险";
    return "含二十万拼车保险";
}

// The type is stored before the label is checked, so type() is right even when there is no label
// to fill.
void KLPayListView::setType(long type) {
    type_ = type;
    if (!rideDesLabel) return;
    rideDesLabel->setAttributedText(
        payListTwoLines("拼车费用", payListDark(), "\n（" + insuranceNote(type) + "）", NSTextAlignmentLeft));
}

void KLPayListView::updateTotalMoneyInfoSuggestMoney(double sum, double suggestPrice) {
    if (!totalMoneyLabel) return;
    // A suggested price below 0 is no price: it leaves no fee.
    const auto tip = KLReplyMoney::thanksFee(sum, suggestPrice);
    // No fee, or a fee of 0, leaves second empty: the label then has one line, such as "￥23.50元",
    // without the extra line spacing.
    const std::string second = tip && *tip > 0 ? NSString::stringWithFormat("\n（含感谢费%.0f元）", *tip) : std::string();
    totalMoneyLabel->setAttributedText(
        payListTwoLines(NSString::stringWithFormat("￥%.2f", sum), payListDark(), second, NSTextAlignmentRight, "元"));
}

// The figure is printed as given under either wording; nothing is deducted here, so the caller
// passes the amount that fits the flag. An unused balance of -3 reads "（可用0.00元）".
void KLPayListView::updateBalanceInfoWithBalanceWillUseBalance(double balance, bool willUseBalance) {
    if (!balanceCostLabel) return;
    const double shown = balance < 0 ? 0.0 : balance;
    balanceCostLabel->setText(NSString::stringWithFormat(willUseBalance ? "（抵扣%.2f元）" : "（可用%.2f元）", shown));
    balanceCostLabel->setTextColor(willUseBalance ? payListLight() : KLPalette::accent());
}

// Changes the picture alone. The wording beside it comes from
// updateBalanceInfoWithBalanceWillUseBalance, so a toggle has to call both to keep them in
// agreement.
void KLPayListView::setBalanceIconImageSelected(bool selected) {
    if (balanceIconImage) balanceIconImage->setImage(UIImage::imageNamed(selected ? "b14_checkbox_check" : "b14_checkbox"));
}
