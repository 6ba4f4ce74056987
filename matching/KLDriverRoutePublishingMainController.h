/*
 * Keeps the route, ad and ride until the view loads, when they are copied into the child
 * controllers it owns. The setters therefore have to be called before that; later calls change
 * only the values stored here.
 */
#pragma once
// The route page's content: the route map above the 163-point invite bar, and the floating
// panel over them (the ad, the driver's voice note and comment).

#include <memory>

#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"
#include "ui/screens/KLBaseController.h"

class KLDriverRouteMapController;
class KLDriverRouteInviteController;
class KLFloatingAdsController;

class KLDriverRoutePublishingMainController : public KLBaseController {
public:
    // Taken off the map's height as well as given to the bar, so the two always fill the page
    // together.
    static constexpr CGFloat kInviteBarHeight = 163;

    void setRoute(const Json& route);
    const Json& route() const;
    void setAdInfo(const Json& adInfo);
    const Json& adInfo() const;
    void setFromRide(ValueDictionary ride) { fromRide_ = std::move(ride); }
    const ValueDictionary& fromRide() const { return fromRide_; }

    // The three child getters return null until viewDidLoad has run.
    const std::shared_ptr<KLDriverRouteMapController>& mapController() const { return map_; }
    const std::shared_ptr<KLDriverRouteInviteController>& inviteController() const { return invite_; }
    const std::shared_ptr<KLFloatingAdsController>& floatingController() const { return floating_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    // Null until set; the getters then return a null Json.
    std::shared_ptr<Json> route_;
    std::shared_ptr<Json> adInfo_;
    ValueDictionary fromRide_;
    std::shared_ptr<KLDriverRouteMapController> map_;
    std::shared_ptr<KLDriverRouteInviteController> invite_;
    std::shared_ptr<KLFloatingAdsController> floating_;
};
