#pragma once
// The header of an order that shows its passenger to someone else (the driver, or another
// passenger): the avatar (voice badge when the passenger recorded an introduction), the info
// block with name, score, ride count and the two addresses, the message and call buttons, the
// route strip 5 points under the block and a thin line along the bottom. A tourism ride with
// a return time first shows a 45-point strip with the outbound ("去程") and return ("返程")
// times, and the block starts under it.
//
// The factory's height decides what shows, the route strip hidden where it has no room: the
// driver's riding header (110, 156 with the strip) leaves it out, the driver's finished header
// and the other passenger's (150, 196) show it.
//
// The avatar is configured only when the passenger has "gender"; the call button works only
// with a phone number. The profile page shows the passenger as a passenger (whatever the
// page's own role rules when the viewer is not in the driver role) and logs
// "d_orderdetail_homepage"; the chat goes back to an open chat with the passenger.

#include <memory>

#include "platform/foundation/values/Json.h"
#include "trip/detail/KLOrderInfoChild.h"
#include "ui/media/KLAvatar.h"
#include "ui/screens/KLBaseController.h"

class KLOrderPassengerInfoView;
class UIButton;
class UILabel;

class KLPassengerInfoActionController : public KLBaseController, public KLOrderInfoChild, public KLAvatarViewDelegate {
public:
    static constexpr CGFloat kAvatarSide = 45;
    static constexpr CGFloat kPlanTimesHeight = 45;

    KLPassengerInfoActionController();

    const Json& rideInfo() const { return *rideInfo_; }
    void setRideInfo(const Json& ride) override;

    void initActions();
    void initPlanTimes();
    static std::shared_ptr<UILabel> newTipLabel();

    void viewPassengerProfile();
    void sendMessageToPassenger();
    void callPassenger();
    void viewRoute();
    void avatarViewDidClicked() override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    const std::shared_ptr<KLOrderPassengerInfoView>& passengerInfo() const { return passengerInfo_; }
    const KLAvatarRef& avatar() const { return avatar_; }
    const std::shared_ptr<UIButton>& callButton() const { return callButton_; }
    const std::shared_ptr<UIButton>& messageButton() const { return messageButton_; }
    const std::shared_ptr<UIButton>& routeButton() const { return routeButton_; }
    const UIViewRef& bottomLine() const { return bottomLine_; }
    // The outbound and return strip, when the ride has a return time.
    const UIViewRef& planTimesView() const { return planTimesView_; }
    const std::shared_ptr<UILabel>& startTimeLabel() const { return startTimeLabel_; }
    const std::shared_ptr<UILabel>& returnTimeLabel() const { return returnTimeLabel_; }

private:
    const Json* passengerRecord() const;
    bool hasReturnTime() const;

    std::shared_ptr<Json> rideInfo_;
    std::shared_ptr<KLOrderPassengerInfoView> passengerInfo_;
    KLAvatarRef avatar_;
    std::shared_ptr<UIButton> callButton_, messageButton_, routeButton_;
    UIViewRef bottomLine_, planTimesView_, stripDivider_, stripLine_;
    std::shared_ptr<UILabel> startTimeLabel_, returnTimeLabel_, outboundTag_, returnTag_;
};
