#pragma once
// The header of a passenger's order on a 1+1 ride: an 83-point paged row, page 1 the driver
// (round avatar, card, message and call buttons), page 2 the fellow passenger's card, with the
// page dots (hidden for one page) and, below the row, the route strip. The factory gives the
// header 86 points on the riding screen, where the strip is hidden, and 126 on the
// finished screen, where it shows. What it shows depends only on the ride record's entries:
// "driver_user_info", and "multi_ride" with its "passenger1" and "passenger2" (the fellow
// passenger is passenger2 when passenger1 is the logged-in user, else passenger1).
//
// The driver avatar takes the female default for gender 2 and the male one otherwise, then
// the picture at "logourl"; the call buttons work only with a phone number. Avatar and message
// reach the driver's profile (as a driver) and chat, the fellow passenger's card its profile,
// chat and call; without a driver record they open nothing.

#include <memory>
#include <optional>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "trip/detail/KLOrderInfoChild.h"
#include "ui/screens/KLBaseController.h"

class KLMultiRideOtherPassengerView;
class KLOrderDriverInfoView;
class UIButton;
class UIImageView;
class UIPageControl;

class KLPassengerRidingHeaderController : public KLBaseController, public KLOrderInfoChild, public UIScrollViewDelegate {
public:
    static constexpr CGFloat kRowHeight = 83;

    KLPassengerRidingHeaderController();

    const Json& rideInfo() const { return *rideInfo_; }
    void setRideInfo(const Json& ride) override;
    // The fellow passenger's record, or none.
    std::optional<Json> multiPassengerInfo() const;

    void viewDriverProfile();
    void sendMessageToDriver();
    void callDirver();
    void viewPassengerProfile();
    void sendMessageToPassenger();
    void callPassenger();
    void viewRoute();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) override;

    const UIScrollViewRef& containerScroll() const { return containerScroll_; }
    const std::shared_ptr<UIPageControl>& pageControl() const { return pageControl_; }
    const UIViewRef& driverView() const { return driverView_; }
    const std::shared_ptr<KLMultiRideOtherPassengerView>& passengerView() const { return passengerView_; }
    const std::shared_ptr<KLOrderDriverInfoView>& driverInfoView() const { return driverInfoView_; }
    const std::shared_ptr<UIImageView>& avatarView() const { return avatarView_; }
    const std::shared_ptr<UIButton>& callButton() const { return callButton_; }
    const std::shared_ptr<UIButton>& messageButton() const { return messageButton_; }
    const std::shared_ptr<UIButton>& routeButton() const { return routeButton_; }

private:
    void initDirverInfo();
    void initPassengerInfo();
    void updatePage();
    const Json* driverRecord() const;

    std::shared_ptr<Json> rideInfo_;
    UIScrollViewRef containerScroll_;
    std::shared_ptr<UIPageControl> pageControl_;
    UIViewRef driverView_;
    std::shared_ptr<KLMultiRideOtherPassengerView> passengerView_;
    std::shared_ptr<KLOrderDriverInfoView> driverInfoView_;
    std::shared_ptr<UIImageView> avatarView_;
    std::shared_ptr<UIButton> callButton_, messageButton_, routeButton_;
};
