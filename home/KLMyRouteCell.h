#pragma once
// A driver's routes:
//
// KLMyRouteCell (nib "KLMyRouteCell"), one published route in the driver home: the ride type
// badge ("城际" 7, "周边游" 21, "市内" otherwise), the planned departure, start and end (the city in
// front for intercity routes), and "持续寻找中···" while the route has time left, "已超时过期"
// after, with a red dot while new orders were pushed for it.
//
// KLRouteCell, a commute card of "我的路线": on-work (section 0, home to work) or off-work
// (work to home) at the profile's usual time.
//
// KLMyRountTabLeController, "我的路线": the two commute cards, "编辑" to the home and work
// address settings, and a bottom button that explains a temporary other route.

#include <memory>

#include "ui/KLTableViewCell.h"
#include "ui/screens/KLBaseTableController.h"

class BasicRouteEntity;
class UIButton;
class UILabel;

class KLMyRouteCell : public KLTableViewCell {
public:
    void awakeFromNib() override;
    void configWithRouteEntity(const std::shared_ptr<BasicRouteEntity>& route);
    void configRideTypeLabelByRouteType(std::int64_t routeType);
    void configAddressLabelByRouteType(std::int64_t routeType);
    const std::shared_ptr<BasicRouteEntity>& route() const { return route_; }

    std::shared_ptr<UILabel> rideTypeLabel, startTimeLabel, startAddressLabel, endAddressLabel, searchingLabel;

private:
    std::shared_ptr<BasicRouteEntity> route_;
};

class KLRouteCell : public UITableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void layoutSubviews() override;
    // 0: on-work; any other: off-work.
    void setAddress(NSInteger section);

    std::shared_ptr<UILabel> timeLab, startLab, endLab;
    std::shared_ptr<UIView> mainView;
};

class KLMyRountTabLeController : public KLBaseTableController {
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void edit();
    void back();
    void initOtherRouteButton();
    void OtherRouteBtnClick();
    const std::shared_ptr<UIButton>& otherRouteButton() const { return otherRouteButton_; }

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;

private:
    std::shared_ptr<UIButton> otherRouteButton_;
};
