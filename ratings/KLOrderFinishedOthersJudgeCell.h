#pragma once
// The text of the review the other side of a finished ride gave the viewer (nib
// "KLOrderFinishedOthersJudgeCell"): for role 2 (the viewer drove) the first of the ride's
// "driver_review_list", for any other role the first of its "passenger_review_list". The caller
// uses the cell only when that list has an element; an empty or missing list shows no text.
//
// heightOfCellByRideEntityRoleType configures the cell, lays it out at its width and returns the
// compressed height of its content plus 1 (the separator).

#include <memory>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/table/UITableViewCell.h"

class RideEntity;
class UILabel;

class KLOrderFinishedOthersJudgeCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "KLOrderFinishedOthersJudgeCell";

    // The ride as the order pages hold it: the order detail's dictionary, or its typed record.
    void configCellWithRideEntityRoleType(const Json& ride, long roleType);
    void configCellWithRideEntityRoleType(const std::shared_ptr<RideEntity>& ride, long roleType);
    CGFloat heightOfCellByRideEntityRoleType(const Json& ride, long roleType);
    CGFloat heightOfCellByRideEntityRoleType(const std::shared_ptr<RideEntity>& ride, long roleType);

    std::weak_ptr<UILabel> othersJudgeLabel;

private:
    CGFloat fittingHeight();
};
