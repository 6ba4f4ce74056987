#pragma once
// One order of an order list, seen from the viewer's side: the other party (avatar, name,
// gender, certification badge, friend mark, review stars, voice-note mark and, for a passenger,
// the driver's car), the planned start, the price, the two addresses and a status title by
// status and role.
//
// Two layouts, registered as nibs: "KLMyTripCellWithCarInfo" (126 points, with the car line)
// and "KLMyTripCellWithNoCarInfo" (111 points, with the order-again button and its count badge).
// Row heights come from heightIfHasCarInfo, never from a layout pass.
//
// configCellWithRideItemInfoEntity, role 2 (the driver sees the passenger): the order-again
// button takes the status title's place on an open order that is not "onride", has
// "mride_price_info" and no "multi_ride"; its badge shows "multi_ride_count" (hidden at 0,
// "···" from 100). Any other role (the passenger sees the driver): "匹配车主中..." and the blank
// avatar until a driver holds the order; the car line "Ta的车   type[plate]colour". A finished-list
// order shows no price and, when intercity (type 7), the intercity mark.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/Value.h"
#include "shell/links/KLTripRow.h"
#include "ui/KLTableViewCell.h"

class NSLayoutConstraint;
class RideItemInfoEntity;
class UIButton;
class UIImageView;
class UILabel;

class KLMyTripCell : public KLTableViewCell, public KLTripRow {
public:
    static constexpr int kFirstStarTag = 533;

    // role 1: the viewer is the passenger; 2: the driver. history: the order is in a list of
    // finished orders.
    void configCellWithRideItemInfoEntity(const std::shared_ptr<RideItemInfoEntity>& order, long roleType, bool isHistoryTrip);
    // The homes keep their orders as records: the same, read through the order entity.
    void configWithRideItem(const ValueDictionary& order, int roleType, bool isHistoryTrip) override;
    // The title of the order's status for the viewer, or nullopt; sets the orange colour on the
    // titles that ask the viewer to act.
    std::optional<std::string> titleWithStatusRoleType(const std::shared_ptr<RideItemInfoEntity>& order, long roleType);
    void starsWithNum(long count);
    void showOneMoreOrderViewWithNum(long count);
    // Opens the order in the driver role through the app's own link.
    void goChat(const std::shared_ptr<NSObject>& sender);
    // Opens the 1+1 list of the order's ride on the root stack.
    void goMutli(const std::shared_ptr<NSObject>& sender);
    void showDeleteOrderGuideView();

    void awakeFromNib() override;
    void setHighlighted(bool highlighted, bool animated) override;
    void layoutSubviews() override;

    const std::shared_ptr<RideItemInfoEntity>& rideItemInfoEntity() const { return rideItemInfoEntity_; }
    long roleType() const { return roleType_; }
    bool isHistoryTrip() const { return isHistoryTrip_; }

    // The layout's views (the nib's builder fills them).
    std::weak_ptr<UIImageView> avatarImageView, voiceIcon, genderImageView, certifiedImageView;
    std::weak_ptr<UILabel> nameLabel, timeLabel, priceLabel, startPoint, endPoint, carInfoLabel, messageNumLabel,
        tripStateLabel, interCityRideLabel, friendTagLabel, oneMoreOrderNumLabel;
    std::weak_ptr<UIView> starsView, carInfoView;
    std::weak_ptr<UIButton> multiButton;
    std::shared_ptr<NSLayoutConstraint> certifiedImageSpace, avatarImageViewWidthConstraint, timeLabelLeadingSpaceConstraint,
        endPointWidthConstraint;

    // Builds a layout's views (the nibs' builders call it).
    void buildLayout(bool withCarInfo);

private:
    // buildLayout's steps, top to bottom; each adds its views to `content` in drawing order.
    UIViewRef buildAvatar(const UIViewRef& content);
    UIViewRef buildNameLine(const UIViewRef& content, const UIViewRef& avatar);
    void buildStatusTitle(const UIViewRef& content, const UIViewRef& name);
    void buildTimeAndPrice(const UIViewRef& content, const UIViewRef& avatar, const UIViewRef& name);
    std::shared_ptr<NSLayoutConstraint> buildAddresses(const UIViewRef& content);
    void buildCarLine(const UIViewRef& content);
    void buildOrderAgainButton(const UIViewRef& content, const UIViewRef& name);

    std::shared_ptr<NSLayoutConstraint> badgeWidth_, badgeHeight_;
    std::shared_ptr<RideItemInfoEntity> rideItemInfoEntity_;
    long roleType_ = 0;
    bool isHistoryTrip_ = false;
};
