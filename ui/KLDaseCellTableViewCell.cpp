/*
 * Registers, while the program loads, a builder that makes the cell, lays out its two labels and
 * hands them to the cell. The cell holds them weakly, so it is their place in the content view
 * that keeps them alive once the builder returns.
 */
#include "ui/KLDaseCellTableViewCell.h"

#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UILabel.h"

namespace {

// The title at the left, its description right-aligned at the right, both centred vertically.
[[maybe_unused]] const bool kKLDaseCellNibRegistered = [] {
    platform::registerNib(KLDaseCellTableViewCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLDaseCellTableViewCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, 44));
        auto title = alloc<UILabel>();
        title->initFromNib(CGRectMake(15, 12, 150, 20));
        title->setFont(UIFont::systemFontOfSize(15));
        title->setTextColor(UIColor::colorWithRed(51.0 / 255, 51.0 / 255, 51.0 / 255, 1));
        title->setAutoresizingMask(UIViewAutoresizingFlexibleRightMargin);
        auto desc = alloc<UILabel>();
        // 170 + 190 = 360 leaves 15 points at the right, matching the title's left margin.
        desc->initFromNib(CGRectMake(170, 12, 190, 20));
        desc->setFont(UIFont::systemFontOfSize(14));
        desc->setTextColor(UIColor::colorWithRed(102.0 / 255, 102.0 / 255, 102.0 / 255, 1));
        desc->setTextAlignment(NSTextAlignmentRight);
        // The description takes up extra width: in a content view grown from 375 to 414 it widens
        // from 190 to 229 and still ends 15 points from the edge.
        desc->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        cell->contentView()->addSubview(title);
        cell->contentView()->addSubview(desc);
        cell->setTitle(title);
        cell->setTitleDesc(desc);
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace
