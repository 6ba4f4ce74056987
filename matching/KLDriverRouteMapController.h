#pragma once
// The route page's map: the route from its start to its end, and with the viewer's own ride
// its start before the route's start and its end after the route's end (dashed legs, markers
// "icon_another_start" and "icon_another_end"). The route is built once and handed to the
// shared map on every appearance, since another screen may have cleared the map meanwhile.
// The navigation button asks "起点" or "终点" and offers the navigation apps for that point.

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

private:
    std::shared_ptr<Json> route_;
    ValueDictionary fromRide_;
    KLMapRouteRef mapRoute_;
};
