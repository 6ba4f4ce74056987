#pragma once
// The route page's map: the route from its start to its end, and with the viewer's own ride
// its start before the route's start and its end after the route's end (dashed legs, markers
// "icon_another_start" and "icon_another_end"). The route is built once and handed to the
// shared map on every appearance, since another screen may have cleared the map meanwhile.
// The navigation button asks "起点" or "终点" and offers the navigation apps for that point.
// The map fits the route below the page's floating panel, again whenever the map's size or the
// panel's bottom changes (not on other layout passes, which would undo the user's moves).

#include <memory>

#include "map/KLMapController.h"
#include "map/KLMapRoute.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"

class KLDriverRouteMapController : public KLMapController {
public:
    void setRoute(const Json& route);
    const Json& route() const;
    void setFromRide(ValueDictionary ride) { fromRide_ = std::move(ride); }
    const ValueDictionary& fromRide() const { return fromRide_; }
    const KLMapRouteRef& mapRoute() const { return mapRoute_; }

    void renderMaps();
    void navigationAction() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    // How far down the map the page's floating panel reaches; the route is fitted below it.
    void setPanelBottom(CGFloat bottom);
    // Fits the map to the route again when its size or the panel's bottom changed since the last
    // fit (after the page laid the map out).
    void keepRouteInView();

private:
    // Fits the map to the route below the panel: handing the route to the shared map (which
    // fits it, animated) or fitting the route it holds.
    void showRoute(bool handOver, bool animated);

    std::shared_ptr<Json> route_;
    ValueDictionary fromRide_;
    KLMapRouteRef mapRoute_;
    CGFloat panelBottom_ = 0;
    // What the last fit was made for.
    CGSize fittedSize_ = CGSizeZero;
    CGFloat fittedPanelBottom_ = -1;
};
