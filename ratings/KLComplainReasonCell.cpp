/*
 * Builds the reason row from a registered builder and clears its check mark whenever the selected
 * state is set. The builder creates the mark hidden, and nothing in the cell shows it again; that
 * is done from outside through the checkImgView outlet.
 */
#include "ratings/KLComplainReasonCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLComplainReasonCell) {}

namespace {

// The reason at the left, the orange check mark at the right, both centred vertically.
[[maybe_unused]] const bool kComplainReasonNibRegistered = [] {
    platform::registerNib(KLComplainReasonCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLComplainReasonCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, 44));
        auto label = alloc<UILabel>();
        label->initFromNib(CGRectMake(15, 12, 310, 20));
        label->setFont(UIFont::systemFontOfSize(15));
        label->setTextColor(KLPalette::textMain());
        // The label takes up extra width while the mark keeps its distance from the right edge, so
        // the two don't overlap on wider rows.
        label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto check = alloc<UIImageView>();
        check->initFromNib(CGRectMake(340, 14, 16, 16));
        check->setImage(UIImage::imageNamed("icon_check_orange"));
        check->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        check->setHidden(true);
        cell->contentView()->addSubview(label);
        cell->contentView()->addSubview(check);
        cell->leftLabel = label;
        cell->checkImgView = check;
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

// Selecting hides the mark just as deselecting does, so a mark shown before this call is lost.
void KLComplainReasonCell::setSelected(bool selected, bool animated) {
    UITableViewCell::setSelected(selected, animated);
    // The outlet is weak and empty in a cell not made by the builder; then only the base selection
    // applies.
    if (auto check = checkImgView.lock()) check->setHidden(true);
}
