/*
 * Lays out the row of a cancelled order in code, fills it for a ride and role, and measures it. A
 * builder registered at start-up under the cell's view name creates the views and constraints and
 * hands them to the cell as weak outlets; loadCell goes through that name. awakeFromNib then
 * styles and connects the button, so the outlets have to be set by that time. Measuring fills the
 * cell first, and a tap goes to the delegate.
 */
#include "trip/finished/KLOrderCancelCell.h"

#include "core/model/RideEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/layout/LayoutTypes.h"
#include "platform/uikit/view/CALayer.h"
#include "trip/finished/KLFinishedCells.h"
#include "ui/KLPalette.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/controls/UIButton+ExtensionStyles.h"

KELO_CLASS(KLOrderCancelCell) {}

namespace {

std::shared_ptr<UILabel> cancelCellLabel(CGFloat size, const UIColorRef& colour) {
    auto label = alloc<UILabel>();
    label->initFromNib(CGRectZero);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    label->setTextAlignment(NSTextAlignmentCenter);
    // Unlimited lines let a long reason wrap, and the row's measured height grows with it.
    label->setNumberOfLines(0);
    return label;
}

// 375 wide: the time and the reason centred one under the other, the button under them.
[[maybe_unused]] const bool kOrderCancelCellNibRegistered = [] {
    // Runs during static initialisation, so the name is known before a cell is loaded; the
    // constant exists only to trigger the call.
    platform::registerNib(KLOrderCancelCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLOrderCancelCell>();
        // A starting size only. The vertical constraints fix 20 + 15 + 15 + 35 + 20 = 105, and the
        // two texts add their own heights.
        cell->initFromNib(CGRectMake(0, 0, 375, 150));
        auto content = cell->contentView();
        content->setBackgroundColor(UIColor::whiteColor());
        auto time = cancelCellLabel(13, KLPalette::rgb(163, 162, 161));
        auto reason = cancelCellLabel(13, KLPalette::rgb(163, 162, 161));
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->initFromNib(CGRectZero);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(16));
        UIButton_ExtensionStyles::setBackgroundColorForState(button, KLPalette::accent(), UIControlStateNormal);
        content->addSubview(time);
        content->addSubview(reason);
        content->addSubview(button);
        cb::make(time, [&](cb::Maker& m) {
            m.top().equalTo(content).offset(20);
            m.left().equalTo(content).offset(15);
            m.right().equalTo(content).offset(-15);
        });
        cb::make(reason, [&](cb::Maker& m) {
            m.top().equalTo(cb::attr(time).bottom()).offset(15);
            m.left().equalTo(content).offset(15);
            m.right().equalTo(content).offset(-15);
        });
        // Declared outside the block so the two button constraints can be kept as outlets after it
        // has run.
        cb::ConstraintRef height;
        cb::ConstraintRef bottom;
        cb::make(button, [&](cb::Maker& m) {
            m.top().equalTo(cb::attr(reason).bottom()).offset(15);
            m.centerX().equalTo(content);
            m.width().equalTo(160);
            height = m.height().equalTo(35);
            // Ties the chain from the top label to the content's bottom, which is what lets the
            // row's height be computed from its content.
            bottom = m.bottom().equalTo(content).offset(-20);
        });
        KLOrderCancelCell::Outlets o;
        o.timeInfoLabel = time;
        o.reasonLabel = reason;
        o.driverInfoButton = button;
        o.driverInfoBtnHeightConstraint = KLFinishedCells::layoutConstraintOf(height);
        o.driverInfoBottomSpaceConstraint = KLFinishedCells::layoutConstraintOf(bottom);
        cell->setOutlets(o);
        // The outlets are weak: the constraints live in the content view, the views in the tree.
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

// The builder returns a single object, the cell, so the last one is the cell.
std::shared_ptr<KLOrderCancelCell> KLOrderCancelCell::loadCell() { return loadLastNibObject<KLOrderCancelCell>(kNibName); }

void KLOrderCancelCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    if (auto button = driverInfoButton()) {
        button->layer()->setCornerRadius(4);
        button->setClipsToBounds(true);
        button->addTarget(self<NSObject>(), SEL("driverInfoButtonClickHandler", &KLOrderCancelCell::driverInfoButtonClickHandler),
                          UIControlEventTouchUpInside);
    }
}

// Role 2 is the driver; any other value gets the passenger's wording. Each outlet is checked, as
// it is weak and may be gone.
void KLOrderCancelCell::configCellWithRideEntityRoleType(const std::shared_ptr<RideEntity>& ride, long roleType) {
    std::string pattern;
    if (roleType == 2) {
        if (auto button = driverInfoButton()) button->setTitle("如何提高订单达成率", UIControlStateNormal);
        // Only Latin letters are format symbols in a date pattern, so the Chinese text passes
        // through without quotes.
        pattern = "MM月dd日 HH:mm订单已取消";
    } else {
        if (auto button = driverInfoButton()) button->setTitle("重新预约", UIControlStateNormal);
        // Moves the button's lower edge from 20 above the content's bottom to the bottom itself,
        // so the fixed part of the height drops from 105 to 85.
        if (auto bottom = driverInfoBottomSpaceConstraint()) bottom->setConstant(0);
        pattern = "MM月dd日 HH:mm， 您取消了订单";
    }
    std::string timeText;
    if (ride) {
        if (auto when = NSDate_Stringfied::dateFromStringWithFormatter(ride->cancel_time, "yyyyMMddHHmmss")) {
            timeText = NSDate_Stringfied::stringWithFormatter(*when, pattern);
        }
    }
    // Set even when the time is empty, so a reused cell does not keep the previous order's text.
    if (auto label = timeInfoLabel()) label->setText(timeText);
    if (auto label = reasonLabel()) label->setText(ride ? ride->cancel_reason : std::string());
}

// Measures with the real texts, so the call also changes what this cell shows. For the driver, a
// time 16 high and a reason 32 high give 105 + 48 = 153, and 154 is returned. The cell must
// already have the table's width, or the reason wraps differently.
CGFloat KLOrderCancelCell::heightOfCellByRideEntityRoleType(const std::shared_ptr<RideEntity>& ride, long roleType) {
    configCellWithRideEntityRoleType(ride, roleType);
    return KLFinishedCells::compressedHeight(*this) + 1;
}

void KLOrderCancelCell::driverInfoButtonClickHandler() {
    // Both roles' buttons send this same message, without the role. The delegate is held weakly;
    // once it is gone the tap does nothing.
    if (auto d = delegate()) d->checkTobeGoodDriver();
}
