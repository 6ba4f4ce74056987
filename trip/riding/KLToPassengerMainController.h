#pragma once
// The content of an order a passenger looks at from another passenger's side: the order's
// route map (with the viewer's own line when one was given) and, at its foot, the bar to
// contact and invite the order's driver when the order has one, else, when its passenger is
// not yet a friend, the button "加好友，一起拼车"; the floating notice, voice and ad panel on top.
// The button opens the friend request form ("打招呼并加为好友") in its own navigation controller;
// it stays until the order reloads.
//
// KLDriverRouteCancelledMainController is a bare content beside it that nothing opens.

#include <memory>

#include "platform/foundation/values/Json.h"
#include "trip/detail/KLOrderInfoChild.h"
#include "ui/screens/KLBaseController.h"

class KLFloatingAdsController;
class KLInviteDriverBottomController;
class KLOrderRouteController;
class MapLineEntity;
class UIButton;

class KLToPassengerMainController : public KLBaseController, public KLOrderInfoChild {
public:
    static constexpr const char* kAddFriendTitle = "加好友，一起拼车";
    static constexpr const char* kRequestTitle = "打招呼并加为好友";

    KLToPassengerMainController();

    const Json& orderInfos() const { return *orderInfos_; }
    void setOrderInfos(const Json& orderInfos) override;
    const Json& fromRide() const { return *fromRide_; }
    void setFromRide(const Json& ride) override;
    const std::shared_ptr<MapLineEntity>& accessoryLine() const { return accessoryLine_; }
    void setAccessoryLine(const std::shared_ptr<MapLineEntity>& line) override { accessoryLine_ = line; }

    void addFriend();
    void layoutSubcontrollers();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    const std::shared_ptr<KLOrderRouteController>& routeController() const { return routeController_; }
    const std::shared_ptr<KLInviteDriverBottomController>& driverBottom() const { return driverBottom_; }
    const UIViewRef& buttonContainer() const { return buttonContainer_; }
    const std::shared_ptr<UIButton>& addFriendButton() const { return addFriendButton_; }
    const std::shared_ptr<KLFloatingAdsController>& adsController() const { return adsController_; }

private:
    void addChild(const std::shared_ptr<KLBaseController>& child);
    const Json* ride() const;

    std::shared_ptr<Json> orderInfos_;
    std::shared_ptr<Json> fromRide_;
    std::shared_ptr<MapLineEntity> accessoryLine_;
    std::shared_ptr<KLOrderRouteController> routeController_;
    std::shared_ptr<KLInviteDriverBottomController> driverBottom_;
    UIViewRef buttonContainer_;
    std::shared_ptr<UIButton> addFriendButton_;
    std::shared_ptr<KLFloatingAdsController> adsController_;
};

class KLDriverRouteCancelledMainController : public KLBaseController {};
