#pragma once
// The header of a passenger's order on a single ride: the driver's avatar (with the voice
// badge when the driver recorded an introduction), the driver card (85 points), the message
// and call buttons, the route strip under the card and a thin line along the bottom. The
// factory gives it 86 points on the riding screen, where the strip is hidden, and 126 on the
// finished screen, where it shows above the line.
//
// The avatar is configured only when the driver record has "gender" (the default picture is
// male for 1, female otherwise); the call button works only with a phone number. Avatar and
// message reach the driver's profile (as a driver) and chat; without a driver record they
// open nothing.

#include <memory>

#include "platform/foundation/values/Json.h"
#include "trip/detail/KLOrderInfoChild.h"
#include "ui/media/KLAvatar.h"
#include "ui/screens/KLBaseController.h"

class KLOrderDriverInfoView;
class UIButton;

class KLDriverInfoActionController : public KLBaseController, public KLOrderInfoChild, public KLAvatarViewDelegate {
public:
    static constexpr CGFloat kCardHeight = 85;
    static constexpr CGFloat kAvatarSide = 55;

    KLDriverInfoActionController();

    const Json& rideInfo() const { return *rideInfo_; }
    void setRideInfo(const Json& ride) override;

    void initActions();
    void viewDriverProfile();
    void sendMessageToDriver();
    void callDirver();
    void viewRoute();
    void avatarViewDidClicked() override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    const std::shared_ptr<KLOrderDriverInfoView>& driverInfoView() const { return driverInfoView_; }
    const KLAvatarRef& avatar() const { return avatar_; }
    const std::shared_ptr<UIButton>& callButton() const { return callButton_; }
    const std::shared_ptr<UIButton>& messageButton() const { return messageButton_; }
    const std::shared_ptr<UIButton>& routeButton() const { return routeButton_; }
    const UIViewRef& bottomLine() const { return bottomLine_; }

private:
    const Json* driverRecord() const;

    std::shared_ptr<Json> rideInfo_;
    std::shared_ptr<KLOrderDriverInfoView> driverInfoView_;
    KLAvatarRef avatar_;
    std::shared_ptr<UIButton> callButton_, messageButton_, routeButton_;
    UIViewRef bottomLine_;
};
