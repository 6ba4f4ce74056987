/*
 * Shows one amount line: the name at the left, the amount at the right edge, a rule button after
 * the name and an optional small text below. Each update stores the item, fills the labels and
 * decides which optional parts are visible; layout then works from those visibility flags.
 * Measuring runs the same update and layout, so the height matches what is drawn at the current
 * width. A tap on the button opens the stored item's link.
 */
#include "payment/bills/KLOrderCostBreakdownItemView.h"

#include <algorithm>

#include "platform/foundation/net/NSURL.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"

namespace {

// The width left for a text can fall below 0 in a narrow line, so it is limited to 0 before
// measuring.
CGSize fittedSize(const std::shared_ptr<UILabel>& label, CGFloat width) {
    return label->sizeThatFits(CGSizeMake(std::max<CGFloat>(width, 0), 0));
}

}  // namespace

void KLOrderCostBreakdownItemView::initWithCostBreakdownData(const KLOrderCostBreakdownItemRef& item) {
    UIView::init();
    buildViews();
    updateViewWithBreakdownData(item);
}

void KLOrderCostBreakdownItemView::buildViews() {
    costNameLabel_ = UILabel_Plain::label(CGRectZero, 14, KLPalette::rgb(102, 102, 102), NSTextAlignmentLeft);
    addSubview(costNameLabel_);
    costLabel_ = UILabel_Plain::label(CGRectZero, 14, KLPalette::rgb(102, 102, 102), NSTextAlignmentRight);
    addSubview(costLabel_);
    costDescriptionLinkBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    costDescriptionLinkBtn_->setImage(UIImage::imageNamed("B2_icon_rule"), UIControlStateNormal);
    costDescriptionLinkBtn_->setImage(UIImage::imageNamed("B2_icon_rule"), UIControlStateHighlighted);
    costDescriptionLinkBtn_->setAccessibilityLabel("costDescriptionLink");
    costDescriptionLinkBtn_->addTarget(self(), SEL("checkCostLink", &KLOrderCostBreakdownItemView::checkCostLink),
                                       UIControlEventTouchUpInside);
    addSubview(costDescriptionLinkBtn_);
}

// Can be called repeatedly with different items, so every optional part is set both ways: an item
// without a link or small text hides what an earlier one showed. A null item leaves empty texts.
void KLOrderCostBreakdownItemView::updateViewWithBreakdownData(const KLOrderCostBreakdownItemRef& item) {
    itemData_ = item;
    // Builds the subviews if the init call has not done so, since the lines below use them without
    // a check.
    if (!costNameLabel_) buildViews();
    costNameLabel_->setText(item ? item->costName : std::string());
    costLabel_->setText(item ? item->costString : std::string());
    costDescriptionLinkBtn_->setHidden(!(item && item->costDescriptionLink && !item->costDescriptionLink->empty()));
    const bool extra = item && item->costExtraDescription && !item->costExtraDescription->empty();
    // The small label is created on first need and then kept; later updates only hide or refill
    // it.
    if (extra && !costExtraDescriptionLabel_) {
        costExtraDescriptionLabel_ = UILabel_Plain::label(CGRectZero, 12, KLPalette::rgb(163, 162, 161), NSTextAlignmentLeft);
        addSubview(costExtraDescriptionLabel_);
    }
    if (costExtraDescriptionLabel_) {
        costExtraDescriptionLabel_->setHidden(!extra);
        costExtraDescriptionLabel_->setText(extra ? *item->costExtraDescription : std::string());
    }
    setNeedsLayout();
}

// Needs the view's width to be set already, and replaces the stored item with the one given. A
// hidden small label is not counted, because its frame may be left over from an earlier item.
CGFloat KLOrderCostBreakdownItemView::heightByItemData(const KLOrderCostBreakdownItemRef& item) {
    updateViewWithBreakdownData(item);
    layoutSubviews();
    const bool extra = costExtraDescriptionLabel_ && !costExtraDescriptionLabel_->isHidden();
    return CGRectGetMaxY(extra ? costExtraDescriptionLabel_->frame() : costNameLabel_->frame()) + kMargin;
}

void KLOrderCostBreakdownItemView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!costNameLabel_) return;
    const CGFloat width = bounds().size.width;
    const CGSize amount = fittedSize(costLabel_, width);
    // The amount is measured first and the name gets what remains after the button and a margin on
    // each side of it. A long name is thus measured against the narrower space and not the full
    // line.
    const CGSize name = fittedSize(costNameLabel_, width - amount.width - kMargin - kLinkSize - kMargin);
    costNameLabel_->setFrame(CGRectMake(0, kMargin, name.width, name.height));
    // The name's middle is the common axis: the amount and the button are centred on it, even when
    // the name is taller than they are.
    const CGFloat middle = kMargin + name.height / 2;
    costLabel_->setFrame(CGRectMake(width - amount.width, middle - amount.height / 2, amount.width, amount.height));
    costDescriptionLinkBtn_->setFrame(CGRectMake(name.width + kMargin, middle - kLinkSize / 2, kLinkSize, kLinkSize));
    if (costExtraDescriptionLabel_ && !costExtraDescriptionLabel_->isHidden()) {
        const CGSize extra = fittedSize(costExtraDescriptionLabel_, width);
        // Placed from the name's frame, so the name must be laid out first. The small text has a
        // row to itself and may use the full width.
        costExtraDescriptionLabel_->setFrame(CGRectMake(0, CGRectGetMaxY(costNameLabel_->frame()) + kMargin, extra.width, extra.height));
    }
}

// Reads the link from the stored item at the time of the tap, so it follows the latest update. A
// missing or empty link, or one that yields no URL, does nothing.
void KLOrderCostBreakdownItemView::checkCostLink() {
    if (!itemData_ || !itemData_->costDescriptionLink || itemData_->costDescriptionLink->empty()) return;
    auto url = NSURL::URLWithString(*itemData_->costDescriptionLink);
    if (url) UIApplication::sharedApplication()->openURL(url);
}
