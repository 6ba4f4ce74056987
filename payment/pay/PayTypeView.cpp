/*
 * Draws one selectable payment row. A builder registered under the nib name creates the subviews,
 * loadFromNib() hands out such a row, and updateViewWithPaymentEntity() fills it and asks for a
 * layout. The update leaves the title's offset in a member that layoutSubviews() turns into
 * frames. Filling the row also unchecks it, so a caller that wants it checked calls setIsCheck()
 * afterwards.
 */
#include "payment/pay/PayTypeView.h"

#include "core/util/ApplicationUtils.h"
#include "payment/pay/KLOrderPayHelper.h"
#include "payment/pay/PaymentEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"

KELO_CLASS(PayTypeView) {}

namespace {

// The initialiser runs for its side effect, the registration; the bool exists just to trigger it.
[[maybe_unused]] const bool kPayTypeViewNibRegistered = [] {
    platform::registerNib("payTypeView", [](const id&, const ValueDictionary&) {
        auto row = alloc<PayTypeView>();
        row->initFromNib(CGRectMake(0, 0, 375, 65));
        row->setBackgroundColor(UIColor::whiteColor());
        row->payIcon = alloc<UIImageView>();
        // The zero tops here are placeholders, as layoutSubviews() places the parts vertically.
        row->payIcon->initFromNib(CGRectMake(15, 0, 30, 30));
        row->payIcon->setContentMode(UIViewContentModeScaleAspectFit);
        row->payTitle = alloc<UILabel>();
        row->payTitle->initFromNib(CGRectMake(57, 0, 240, 21));
        row->payTitle->setFont(UIFont::systemFontOfSize(15));
        row->payTitle->setTextColor(KLPalette::rgb(61, 61, 61));
        row->payDes = alloc<UILabel>();
        row->payDes->initFromNib(CGRectMake(57, 0, 240, 17));
        row->payDes->setFont(UIFont::systemFontOfSize(12));
        row->payDes->setTextColor(KLPalette::rgb(179, 179, 179));
        row->checkIcon = alloc<UIImageView>();
        row->checkIcon->initFromNib(CGRectMake(0, 0, 18, 18));
        row->clickBtn = UIButton::buttonWithType(UIButtonTypeCustom);
        row->clickBtn->initFromNib(row->bounds());
        // The button goes in last so that it lies over the other parts, taking taps anywhere in
        // the row and veiling them when disabled.
        for (const UIViewRef& view :
             std::initializer_list<UIViewRef>{row->payIcon, row->payTitle, row->payDes, row->checkIcon, row->clickBtn}) {
            row->addSubview(view);
        }
        return std::vector<id>{row};
    });
    return true;
}();

}  // namespace

std::shared_ptr<PayTypeView> PayTypeView::loadFromNib() { return loadLastNibObject<PayTypeView>("payTypeView"); }

std::string PayTypeView::iconNameForType(long type) {
    switch (type) {
        case 1: return "b14_icon_wechat";
        case 2: return "b14_icon_alipay";
        case 3: return "b14_icon_card";
        case 4: return "icon_wing_cover";
        default: return {};
    }
}

void PayTypeView::updateViewWithPaymentEntity(const std::shared_ptr<PaymentEntity>& payment) {
    paymentEntity = payment;
    if (!payment) return;
    paytypeName = KLOrderPayHelper::payTypeNameByType(payment->_id);
    const std::string icon = iconNameForType(payment->_id);
    // An unknown type clears the image, so an earlier icon does not linger.
    payIcon->setImage(icon.empty() ? nullptr : UIImage::imageNamed(icon));
    if (payment->state == 1) {
        const std::string mark = "（推荐）";
        auto title = NSMutableAttributedString::attributedStringWithString(payment->name + mark);
        // Ranges count NSString units, not UTF-8 bytes: the mark is 4 units but 12 bytes, so after
        // a 4-character name it covers the range (4, 4).
        const NSUInteger nameLength = NSString::length(payment->name);
        title->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(15)), NSMakeRange(0, nameLength));
        title->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::rgb(61, 61, 61)), NSMakeRange(0, nameLength));
        title->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::accent()),
                            NSMakeRange(nameLength, NSString::length(mark)));
        title->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(13)),
                            NSMakeRange(nameLength, NSString::length(mark)));
        payTitle->setAttributedText(title);
    } else {
        payTitle->setText(payment->name);
    }
    payDes->setText(payment->desc);
    payDes->setHidden(payment->desc.empty());
    // A description lifts the title by 10 points to make room below it; without one the title sits
    // on the centre line.
    payTitleLabelCenterYConstraint = payment->desc.empty() ? 0 : -10;
    setIsCheck(false);
    setNeedsLayout();
}

void PayTypeView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect bounds = this->bounds();
    const CGFloat middle = bounds.size.height / 2;
    payIcon->setFrame(CGRectMake(15, middle - 15, 30, 30));
    // In a row 65 high the middle is 32.5: with a description the title spans 12 to 33 and the
    // description starts at 36.5; alone, the title spans 22 to 43. The width leaves 48 points on
    // the right: 33 for the check icon and its margin, 15 as a gap.
    payTitle->setFrame(CGRectMake(57, middle + payTitleLabelCenterYConstraint - 10.5, bounds.size.width - 57 - 48, 21));
    payDes->setFrame(CGRectMake(57, middle + 4, bounds.size.width - 57 - 48, 17));
    checkIcon->setFrame(CGRectMake(bounds.size.width - 33, middle - 9, 18, 18));
    clickBtn->setFrame(bounds);
    // Made on the first layout and then just moved, since layout runs repeatedly and would
    // otherwise pile up lines.
    if (!bottomLine_) bottomLine_ = ApplicationUtils::addLineWithFram(CGRectZero, self<UIView>());
    bottomLine_->setFrame(CGRectMake(0, bounds.size.height - 0.5, bounds.size.width, 0.5));
}

void PayTypeView::setIsCheck(bool check) {
    isCheck_ = check;
    checkIcon->setImage(UIImage::imageNamed(check ? "b14_checkbox_check" : "b14_checkbox"));
}

void PayTypeView::clicked() { setIsCheck(!isCheck_); }

void PayTypeView::setPayEnabled(bool enabled) {
    clickBtn->setEnabled(enabled);
    clickBtn->setBackgroundColor(enabled ? UIColor::clearColor() : UIColor::colorWithWhite(1, 0.7));
}
