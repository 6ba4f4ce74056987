/*
 * Registers a builder that makes a table row in code, with a title and a check box picture, and
 * swaps the picture as the row is selected. loadFromNib() asks for the row by its nib name; the
 * builder creates the subviews and hands them to the cell, which needs the picture later in
 * setSelected().
 */
#include "ui/controls/KLCheckableCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLCheckableCell) {}

namespace {

// A 50-point row: the title at the left, the 18-point box 15 from the right edge.
[[maybe_unused]] const bool kKLCheckableCellNibRegistered = [] {
    // Registered by the initializer of a namespace-level constant, so no setup call is needed
    // before the nib is asked for.
    platform::registerNib(KLCheckableCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLCheckableCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, 50));
        auto title = alloc<UILabel>();
        title->initFromNib(CGRectMake(15, 0, 300, 50));
        title->setFont(UIFont::systemFontOfSize(15));
        title->setTextColor(KLPalette::textMain());
        title->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto check = alloc<UIImageView>();
        // 375 - 15 - 18 = 342 across, and (50 - 18) / 2 = 16 down, which centres the box in the
        // row.
        check->initFromNib(CGRectMake(342, 16, 18, 18));
        check->setImage(UIImage::imageNamed("b14_checkbox"));
        // In a row 414 wide the title grows to 339, and the box moves to 381, still 15 from the
        // edge.
        check->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        cell->contentView()->addSubview(title);
        cell->contentView()->addSubview(check);
        cell->setTitleLabel(title);
        cell->setCheckImage(check);
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLCheckableCell> KLCheckableCell::loadFromNib() {
    return loadLastNibObject<KLCheckableCell>("KLCheckableCell");
}

void KLCheckableCell::setSelected(bool selected, bool animated) {
    KLTableViewCell::setSelected(selected, animated);
    // The picture is handed over only after initFromNib(), so the cell may be without one when
    // this is called.
    if (checkImage_) checkImage_->setImage(UIImage::imageNamed(selected ? "b14_checkbox_check" : "b14_checkbox"));
}
