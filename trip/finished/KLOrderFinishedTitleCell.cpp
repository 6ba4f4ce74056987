/*
 * Builds a finished order's title row in code and keeps the ride it was last configured with. The
 * registered builder lays out the views and passes them to the cell as weak outlets; loadCell
 * returns such a cell, and configuring fills in the title and shows or hides the mark. The height
 * method goes through the same configuring step, with no ride, before it measures.
 */
#include "trip/finished/KLOrderFinishedTitleCell.h"

#include "core/model/RideEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "trip/finished/KLFinishedCells.h"
#include "ui/KLLabel.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLOrderFinishedTitleCell) {}

namespace {

// 375 wide: "订单已完成" centred 30 from the top, "费用详情" 20 under it, the 1+1 mark at the top
// right.
[[maybe_unused]] const bool kOrderFinishedTitleCellNibRegistered = [] {
    platform::registerNib(KLOrderFinishedTitleCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLOrderFinishedTitleCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, 100));
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        auto content = cell->contentView();
        content->setBackgroundColor(UIColor::whiteColor());
        auto state = alloc<KLLabel>();
        state->initFromNib(CGRectZero);
        state->setFont(UIFont::systemFontOfSize(16));
        state->setTextColor(KLPalette::rgb(102, 102, 102));
        auto breakdown = UIButton::buttonWithType(UIButtonTypeCustom);
        breakdown->initFromNib(CGRectZero);
        breakdown->setImage(UIImage::imageNamed("icon_moneydetail_click"), UIControlStateNormal);
        breakdown->setTitle("费用详情", UIControlStateNormal);
        breakdown->titleLabel()->setFont(UIFont::systemFontOfSize(13));
        breakdown->setTitleColor(KLPalette::rgb(132, 132, 132), UIControlStateNormal);
        breakdown->setTitleEdgeInsets(UIEdgeInsetsMake(0, 4, 0, 0));
        auto mark = alloc<UIImageView>();
        mark->initFromNib(CGRectZero);
        mark->setImage(UIImage::imageNamed("icon_success"));
        content->addSubview(state);
        content->addSubview(breakdown);
        content->addSubview(mark);
        cb::make(state, [&](cb::Maker& m) {
            m.centerX().equalTo(content);
            m.top().equalTo(content).offset(30);
        });
        cb::make(breakdown, [&](cb::Maker& m) {
            m.centerX().equalTo(content);
            m.top().equalTo(cb::attr(state).bottom()).offset(20);
            // The bottom pin completes the chain that sets the row's height: 30, the title, 20,
            // the button and 15, so 65 plus the heights of those two views.
            m.bottom().equalTo(content).offset(-15);
        });
        // Tied only to the top and the right edge, so the mark does not stretch the row, whether
        // hidden or not.
        cb::make(mark, [&](cb::Maker& m) {
            m.right().equalTo(content);
            m.top().equalTo(content).offset(15);
        });
        KLOrderFinishedTitleCell::Outlets o;
        o.stateTitleLabel = state;
        o.checkCostBreakdownBtn = breakdown;
        o.multiRideSuccessImageView = mark;
        cell->setOutlets(o);
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLOrderFinishedTitleCell> KLOrderFinishedTitleCell::loadCell() {
    return loadLastNibObject<KLOrderFinishedTitleCell>(kNibName);
}

void KLOrderFinishedTitleCell::configCellWithRideEntityRoleType(const std::shared_ptr<RideEntity>& ride, long) {
    rideEntity_ = ride;
    if (auto label = stateTitleLabel()) label->setText("订单已完成");
    // A null ride hides the mark.
    if (auto mark = multiRideSuccessImageView()) mark->setHidden(!(ride && ride->multiRideSuccessed()));
}

// Configures this same cell with a null ride, so rideEntity() is empty and the mark hidden
// afterwards; configure again with the real ride before showing the cell. The role has no effect
// on the result.
CGFloat KLOrderFinishedTitleCell::heightOfCellByRoleType(long roleType) {
    configCellWithRideEntityRoleType(nullptr, roleType);
    return KLFinishedCells::compressedHeight(*this) + 1;
}
