#pragma once
// The route page's invite bar (163 points): the route's driver on the invite card, with chat,
// profile and invite. With the viewer's own ride the grab label "顺路车主" shows and inviting
// opens the route invite screen; without it a driver chats ("联系车主") and a passenger books
// the route's trip (type 21 when the route has a return time, else 3).
//
// KLDriverRouteInviteDetailController is the invite screen for a route (storyboard
// "KLOrderInfo", scene "KLDriverRouteInviteDetailController"): the route's driver gets my
// ride's card (with inserted ride id 0: a route has no ride to join) and the message; no 1+1
// switch. Without a driver record it sends nothing.

#include <memory>

#include "matching/KLInviteDriverController.h"

class KLDriverRouteInviteController : public KLBaseController {
public:
    const Json& route() const;
    void setRoute(const Json& route);
    const ValueDictionary& fromRide() const { return fromRide_; }
    void setFromRide(ValueDictionary ride) { fromRide_ = std::move(ride); }
    const std::shared_ptr<KLInviteDriverView>& driverView() const { return driverView_; }

    void chatWithDriver();
    void viewDriverInfo();
    void inviteDriver();

    void viewDidLoad() override;

private:
    Json driverRecord() const;

    std::shared_ptr<Json> route_;
    ValueDictionary fromRide_;
    std::shared_ptr<KLInviteDriverView> driverView_;
};

class KLDriverRouteInviteDetailController : public KLInviteDriverController {
public:
    const Json& routeDriverInfo() const;
    void setRouteDriverInfo(const Json& driver);

    void viewDidLoad() override;
    void configWithMyRideEntity(const std::shared_ptr<RideEntity>& ride) override;
    void clickInviteDriver() override;
    void inviteDriver() override;

private:
    std::shared_ptr<Json> routeDriverInfo_;
};
