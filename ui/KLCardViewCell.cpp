/*
 * Registers a builder for the nib while the program loads; once a cell made by it wakes, a white
 * card is slipped behind the cell's content.
 */
#include "ui/KLCardViewCell.h"

#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/layout/ConstraintBuilder.h"

namespace {

[[maybe_unused]] const bool kKLCardViewCellNibRegistered = [] {
    platform::registerNib("KLCardViewCell", [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLCardViewCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, 80));
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

void KLCardViewCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    setBackgroundColor(UIColor::clearColor());
    contentView()->setBackgroundColor(UIColor::clearColor());
    cardView_ = alloc<UIView>();
    cardView_->init();
    cardView_->setBackgroundColor(UIColor::whiteColor());
    addSubview(cardView_);
    // The card belongs to the cell itself, not to contentView, so at the back it lies under the
    // content and shows through the clear backgrounds.
    sendSubviewToBack(cardView_);
    auto cell = self<UIView>();
    cb::make(cardView_, [&](cb::Maker& m) {
        // At the nib's 375 by 80 the card spans x 8 to 367 and y 5 to 78.
        m.top().equalTo(cell).offset(5);
        m.bottom().equalTo(cell).offset(-2);
        m.leading().equalTo(cell).offset(8);
        m.trailing().equalTo(cell).offset(-8);
    });
    auto layer = cardView_->layer();
    layer->setCornerRadius(4);
    layer->setShadowColor(UIColor::blackColor()->CGColor());
    layer->setShadowRadius(0.5);
    layer->setShadowOpacity(0.1);
    layer->setShadowOffset(CGSizeMake(0, 1));
}
