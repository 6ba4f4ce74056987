/*
 * Builds a title label and two address labels, fills them, and places them by hand. The cell keeps
 * weak references to the labels and a strong one to its bottom line, so each later use of a label
 * checks for null. Filling the cell decides whether the long label is hidden, and layoutSubviews
 * reads that flag to choose between a one-line and a two-line arrangement.
 */
#include "profile/me/KLSetAddressCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "profile/pages/KLWorkTimeCell.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLSetAddressCell) {}

namespace {

constexpr CGFloat kSetAddressInset = 15;
constexpr CGFloat kSetAddressTitleWidth = 75;
constexpr CGFloat kSetAddressHairline = 0.5;

CGFloat setAddressScreenWidth() { return UIScreen::mainScreen()->bounds().size.width; }


}  // namespace

void KLSetAddressCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setFrame(CGRectMake(0, 0, setAddressScreenWidth(), 90));
    title_ = UILabel_Plain::label(contentView(), 15, KLPalette::textMain());
    shortAddress_ = UILabel_Plain::label(contentView(), 15, KLPalette::textMain());
    longAddress_ = UILabel_Plain::label(contentView(), 13, KLPalette::textSecondary());
}

void KLSetAddressCell::setType(int type) {
    if (type == 1) KLWorkTimeCell::addTopLineOnce(self<KLSetAddressCell>());
}

void KLSetAddressCell::setaddressWithLongAndShortAndTitle(const std::string& longText, const std::string& shortText,
                                                          const std::string& titleText) {
    if (auto label = title()) label->setText(titleText);
    auto shortLabel = shortAddress();
    auto longLabel = longAddress();
    if (!shortText.empty()) {
        if (longLabel) {
            // Needed on reuse: the cell may last have shown an empty place, which hid this label.
            longLabel->setHidden(false);
            longLabel->setText(longText);
        }
        if (shortLabel) {
            shortLabel->setText(shortText);
            // Restores the normal colour after a placeholder, which the other branch paints
            // differently.
            shortLabel->setTextColor(KLPalette::textMain());
        }
    } else {
        setType(1);
        if (shortLabel) {
            shortLabel->setText("请输入");
            shortLabel->setTextColor(KLPalette::textPlaceholder());
        }
        if (longLabel) longLabel->setHidden(true);
    }
    // Hiding or showing the long label changes the short label's frame, so the layout has to run
    // again.
    setNeedsLayout();
}

void KLSetAddressCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGRect bounds = contentView()->bounds();
    // Left is 15 + 75 = 90; a content view 375 wide leaves 375 - 90 - 5 = 280 for the address
    // labels.
    const CGFloat left = kSetAddressInset + kSetAddressTitleWidth;
    const CGFloat width = bounds.size.width - left - 5;
    if (auto label = title()) label->setFrame(CGRectMake(kSetAddressInset, 0, kSetAddressTitleWidth, bounds.size.height));
    auto longLabel = longAddress();
    const bool withLong = longLabel && !longLabel->isHidden();
    if (auto label = shortAddress()) {
        // At height 90 with both lines, the short label spans 21 to 43 and the long one 47 to 67,
        // a pair around the middle with a gap of 4. Alone, the short label takes the full height.
        label->setFrame(withLong ? CGRectMake(left, bounds.size.height / 2 - 24, width, 22)
                                 : CGRectMake(left, 0, width, bounds.size.height));
    }
    if (longLabel) longLabel->setFrame(CGRectMake(left, bounds.size.height / 2 + 2, width, 20));
}

void KLSetAddressCell::drawRect(const CGRect& rect) {
    UITableViewCell::drawRect(rect);
    // Drawing can happen many times, so the line is created on the first pass and merely moved on
    // later ones.
    if (!lines_) {
        lines_ = alloc<UIView>();
        lines_->initWithFrame(CGRectZero);
        lines_->setBackgroundColor(KLPalette::separator());
        contentView()->addSubview(lines_);
    }
    // Follows the cell's current height: at 90 the line sits at 89.5.
    lines_->setFrame(CGRectMake(0, bounds().size.height - kSetAddressHairline, setAddressScreenWidth(), kSetAddressHairline));
}
