/*
 * Registers a builder that assembles the cell in code under its nib name, and sets the cell's look
 * once it is loaded. The builder hands the label and the switch to the cell, and drawRect later
 * reaches the switch through that reference to tint it.
 */
#include "ui/KLNormalSwitchCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UISwitch.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLNormalSwitchCell) {}

namespace {

// The text at the left up to 10 points before the switch, the switch 15 points from the right
// edge, both centred vertically.
[[maybe_unused]] const bool kKLNormalSwitchCellNibRegistered = [] {
    // Registered during static initialisation, so the name is known without any explicit call; the
    // constant exists only to trigger this.
    platform::registerNib(kKLNormalSwitchCellNib, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLNormalSwitchCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, 45));
        auto label = alloc<UILabel>();
        // The width comes to 284, so the label ends at 299, 10 points before the switch at 309. On
        // a wider cell the label stretches and the switch keeps its distance from the right edge.
        label->initFromNib(CGRectMake(15, 12, 375 - 15 - 51 - 10 - 15, 21));
        label->setFont(UIFont::systemFontOfSize(15));
        label->setTextColor(UIColor::colorWithRed(51 / 255.0, 51 / 255.0, 51 / 255.0, 1));
        label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto control = alloc<UISwitch>();
        control->initWithFrame(CGRectMake(375 - 15 - 51, 7, 51, 31));
        control->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        cell->contentView()->addSubview(label);
        cell->contentView()->addSubview(control);
        cell->setLeftLabel(label);
        cell->setSwitchBtn(control);
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

void KLNormalSwitchCell::awakeFromNib() {
    KLTableViewCell::awakeFromNib();
    setHasHighlighted(true);
    setHasTopLine(true);
    setSelectionStyle(UITableViewCellSelectionStyleNone);
}

void KLNormalSwitchCell::drawRect(const CGRect& rect) {
    KLTableViewCell::drawRect(rect);
    // The accent colour is read again at each draw; a cell without a switch is left alone.
    if (auto control = switchBtn()) control->setOnTintColor(KLPalette::accent());
}
