#pragma once
// A finished order's title row (view file "KLOrderFinishedTitleCell"), from a parsed
// RideEntity: "订单已完成", the cost-breakdown button (its look from the view file) and the mark
// of a successful 1+1 ride, shown exactly when the ride's multiRideSuccessed holds. No screen
// places it.

#include <memory>

#include "platform/uikit/table/UITableViewCell.h"

class KLLabel;
class RideEntity;
class UIButton;
class UIImageView;

class KLOrderFinishedTitleCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "KLOrderFinishedTitleCell";

    struct Outlets {
        std::weak_ptr<KLLabel> stateTitleLabel;
        std::weak_ptr<UIButton> checkCostBreakdownBtn;
        std::weak_ptr<UIImageView> multiRideSuccessImageView;
    };
    void setOutlets(Outlets outlets) { outlets_ = std::move(outlets); }
    std::shared_ptr<KLLabel> stateTitleLabel() const { return outlets_.stateTitleLabel.lock(); }
    std::shared_ptr<UIButton> checkCostBreakdownBtn() const { return outlets_.checkCostBreakdownBtn.lock(); }
    std::shared_ptr<UIImageView> multiRideSuccessImageView() const { return outlets_.multiRideSuccessImageView.lock(); }
    const std::shared_ptr<RideEntity>& rideEntity() const { return rideEntity_; }

    static std::shared_ptr<KLOrderFinishedTitleCell> loadCell();

    void configCellWithRideEntityRoleType(const std::shared_ptr<RideEntity>& ride, long roleType);
    CGFloat heightOfCellByRoleType(long roleType);

private:
    Outlets outlets_;
    std::shared_ptr<RideEntity> rideEntity_;
};
