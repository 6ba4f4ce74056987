/*
 * Builds a cell with one wrapping label and fills it with the first review text for a role. A nib
 * factory registered during static initialisation ties the label to all four edges of the content
 * view, so the text sets the height. Each height method configures the cell before measuring it,
 * which replaces the text it was showing.
 */
#include "ratings/KLOrderFinishedOthersJudgeCell.h"

#include <nlohmann/json.hpp>

#include <string>

#include "core/model/RideDriverReviewEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/RidePassengerReviewEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLOrderFinishedOthersJudgeCell) {}

namespace {

// The text, wrapped, 15 in from the sides and 10 from top and bottom.
[[maybe_unused]] const bool kOthersJudgeNibRegistered = [] {
    platform::registerNib(KLOrderFinishedOthersJudgeCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLOrderFinishedOthersJudgeCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, 44));
        auto label = alloc<UILabel>();
        label->initFromNib(CGRectZero);
        label->setFont(UIFont::systemFontOfSize(14));
        label->setTextColor(KLPalette::textSecondary());
        label->setNumberOfLines(0);
        cell->contentView()->addSubview(label);
        cb::make(label, [](cb::Maker& m) {
            m.left().equalToSuperview().offset(15);
            m.right().equalToSuperview().offset(-15);
            m.top().equalToSuperview().offset(10);
            m.bottom().equalToSuperview().offset(-10);
        });
        // The outlet is weak: the content view owns the label from addSubview on, and without that
        // the label would die with this function.
        cell->othersJudgeLabel = label;
        return std::vector<id>{cell};
    });
    return true;
}();

// Checks each level before reading it, so a value of the wrong kind gives an empty text. An empty
// first review stays empty; the second is not tried.
std::string firstReviewText(const Json& ride, const char* listKey) {
    if (!ride.is_object()) return {};
    auto list = ride.find(listKey);
    if (list == ride.end() || !list->is_array() || list->empty()) return {};
    const Json& first = list->front();
    auto content = first.is_object() ? first.find("content") : first.end();
    return first.is_object() && content != first.end() && content->is_string() ? content->get<std::string>() : std::string();
}

}  // namespace

void KLOrderFinishedOthersJudgeCell::configCellWithRideEntityRoleType(const Json& ride, long roleType) {
    if (auto label = othersJudgeLabel.lock()) {
        label->setText(firstReviewText(ride, roleType == 2 ? "driver_review_list" : "passenger_review_list"));
    }
}

void KLOrderFinishedOthersJudgeCell::configCellWithRideEntityRoleType(const std::shared_ptr<RideEntity>& ride, long roleType) {
    std::string text;
    // Each role reads only its own list: role 2 with an empty driver list gets an empty text even
    // when a passenger review exists. Setting that empty text clears a reused cell.
    if (ride && roleType == 2 && !ride->driver_review_list.empty() && ride->driver_review_list.front()) {
        text = ride->driver_review_list.front()->content;
    } else if (ride && roleType != 2 && !ride->passenger_review_list.empty() && ride->passenger_review_list.front()) {
        text = ride->passenger_review_list.front()->content;
    }
    if (auto label = othersJudgeLabel.lock()) label->setText(text);
}

CGFloat KLOrderFinishedOthersJudgeCell::heightOfCellByRideEntityRoleType(const Json& ride, long roleType) {
    configCellWithRideEntityRoleType(ride, roleType);
    return fittingHeight();
}

CGFloat KLOrderFinishedOthersJudgeCell::heightOfCellByRideEntityRoleType(const std::shared_ptr<RideEntity>& ride, long roleType) {
    configCellWithRideEntityRoleType(ride, roleType);
    return fittingHeight();
}

CGFloat KLOrderFinishedOthersJudgeCell::fittingHeight() {
    setNeedsLayout();
    layoutIfNeeded();
    const CGFloat width = bounds().size.width;
    // The required width makes the label wrap at the cell's real width, while the weak height
    // target of 0 lets the constraints decide. A text 17 high gives 10 + 17 + 10 = 37, returned as
    // 38.
    const CGSize size = contentView()->systemLayoutSizeFittingSize(CGSizeMake(width, 0), UILayoutPriorityRequired,
                                                                   UILayoutPriorityFittingSizeLevel);
    return size.height + 1;
}
