#pragma once
// A cancelled order as a table row (view file "KLOrderCancelCell"), from a parsed RideEntity:
// the time text by role ("MM月dd日 HH:mm订单已取消" for the driver, "MM月dd日 HH:mm， 您取消了订单"
// for anyone else), the reason, and a button ("如何提高订单达成率" or "重新预约") that asks the
// delegate's checkTobeGoodDriver. A "cancel_time" that does not read leaves the time empty.
// No screen places it.

#include <memory>

#include "platform/uikit/table/UITableViewCell.h"

class NSLayoutConstraint;
class RideEntity;
class UIButton;
class UILabel;

class KLOrderCancelCellDelegate {
public:
    virtual ~KLOrderCancelCellDelegate() = default;
    virtual void checkTobeGoodDriver() {}
};

class KLOrderCancelCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "KLOrderCancelCell";

    struct Outlets {
        std::weak_ptr<UILabel> timeInfoLabel;
        std::weak_ptr<UILabel> reasonLabel;
        std::weak_ptr<UIButton> driverInfoButton;
        std::weak_ptr<NSLayoutConstraint> driverInfoBtnHeightConstraint;
        std::weak_ptr<NSLayoutConstraint> driverInfoBottomSpaceConstraint;
    };
    void setOutlets(Outlets outlets) { outlets_ = std::move(outlets); }
    std::shared_ptr<UILabel> timeInfoLabel() const { return outlets_.timeInfoLabel.lock(); }
    std::shared_ptr<UILabel> reasonLabel() const { return outlets_.reasonLabel.lock(); }
    std::shared_ptr<UIButton> driverInfoButton() const { return outlets_.driverInfoButton.lock(); }
    std::shared_ptr<NSLayoutConstraint> driverInfoBtnHeightConstraint() const { return outlets_.driverInfoBtnHeightConstraint.lock(); }
    std::shared_ptr<NSLayoutConstraint> driverInfoBottomSpaceConstraint() const { return outlets_.driverInfoBottomSpaceConstraint.lock(); }

    std::shared_ptr<KLOrderCancelCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLOrderCancelCellDelegate>& delegate) { delegate_ = delegate; }

    // A new cell from its view file.
    static std::shared_ptr<KLOrderCancelCell> loadCell();

    void awakeFromNib() override;
    void configCellWithRideEntityRoleType(const std::shared_ptr<RideEntity>& ride, long roleType);
    CGFloat heightOfCellByRideEntityRoleType(const std::shared_ptr<RideEntity>& ride, long roleType);
    void driverInfoButtonClickHandler();

private:
    Outlets outlets_;
    std::weak_ptr<KLOrderCancelCellDelegate> delegate_;
};
