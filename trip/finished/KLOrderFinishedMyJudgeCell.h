#pragma once
// The row with the viewer's own review of the other party (view file
// "KLOrderFinishedMyJudgeCell"), from a parsed RideEntity: role 2 reads the first of
// "passenger_review_list", any other role the first of "driver_review_list". With a review:
// its stars (the star views tagged 100 + i turn "b28_icon_star_orange"), its text and, for a
// review of a driver, the three service flags (orange for 1, grey otherwise; a passenger's
// review has no flag row: height and top space 0). Without one only the go-rate button is
// configured: "评价对方有积分" enabled on orange, or disabled "评价超时，评价要趁早哦" on grey once
// "reviewClosed" is 1. A row without a review is 100 high. No screen places it.

#include <memory>

#include "platform/uikit/table/UITableViewCell.h"

class KLLabel;
class NSLayoutConstraint;
class RideEntity;
class UIButton;
class UILabel;

class KLOrderFinishedMyJudgeCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "KLOrderFinishedMyJudgeCell";
    static constexpr long kFirstStarTag = 100;
    static constexpr CGFloat kHeightWithoutReview = 100;

    struct Outlets {
        std::weak_ptr<UIView> starsView;
        std::weak_ptr<UIView> serviceView;
        std::weak_ptr<UILabel> isOneToOneServiceLabel;
        std::weak_ptr<UILabel> isOnTimeLabel;
        std::weak_ptr<UILabel> isCleanLabel;
        std::weak_ptr<NSLayoutConstraint> serviceViewHeightConstraint;
        std::weak_ptr<NSLayoutConstraint> serviceViewTopSpaceConstraint;
        std::weak_ptr<KLLabel> myJudgeLabel;
        std::weak_ptr<UIButton> goJudgeButton;
        std::weak_ptr<UIView> judgeView;
        std::weak_ptr<UIView> notJudgeView;
    };
    void setOutlets(Outlets outlets) { outlets_ = std::move(outlets); }
    const Outlets& outlets() const { return outlets_; }

    static std::shared_ptr<KLOrderFinishedMyJudgeCell> loadCell();

    void awakeFromNib() override;
    void configCellWithRideEntityRoleType(const std::shared_ptr<RideEntity>& ride, long roleType);
    CGFloat heightOfCellByRideEntityRoleType(const std::shared_ptr<RideEntity>& ride, long roleType);
    void updateGoJudgeButtonByRideEntity(const std::shared_ptr<RideEntity>& ride);
    void updateStarsByNum(long count);

private:
    Outlets outlets_;
};
