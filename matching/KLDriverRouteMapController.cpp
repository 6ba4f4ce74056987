/*
 * Turns the "route_info" record of the route into one KLMapRoute and shows it on the shared map.
 * viewWillAppear calls renderMaps, which builds the route if needed and hands it over through
 * showRoute. Layout passes go through keepRouteInView, which refits only when the map size or
 * panel bottom differs from what showRoute last recorded. The route and the viewer's ride must be
 * set before the first successful build, because mapRoute_ is then kept and later setter calls do
 * not change it.
 */
#include "matching/KLDriverRouteMapController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/model/MapPointEntity.h"
#include "map/KLMapObject.h"
#include "map/KLMapPoint.h"
#include "map/KLNavigationSheetController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"

KELO_CLASS(KLDriverRouteMapController) {}

namespace {

// Gives null when the key is missing, its value is not an object or no entity comes out of it, so
// callers need only one check.
KLMapPointRef routeMapPoint(const Json& record, const char* key) {
    const Json* place = platform::jsonMember(record, key);
    if (!place || !place->is_object()) return nullptr;
    auto entity = MapPointEntity::fromDictionary(*place);
    return entity ? entity->transform2MapPoint() : nullptr;
}

}  // namespace

void KLDriverRouteMapController::setRoute(const Json& route) { route_ = std::make_shared<Json>(route); }

// The reference points into route_ and ends with the next setRoute, which replaces the stored
// copy.
const Json& KLDriverRouteMapController::route() const {
    static const Json none;
    return route_ ? *route_ : none;
}

void KLDriverRouteMapController::viewWillAppear(bool animated) {
    KLMapController::viewWillAppear(animated);
    renderMaps();
}

void KLDriverRouteMapController::renderMaps() {
    if (!mapRoute_) {
        const Json* found = platform::jsonMember(route(), "route_info");
        const Json route = found && found->is_object() ? *found : Json::object();
        auto start = routeMapPoint(route, "start_point");
        auto end = routeMapPoint(route, "end_point");
        // Leaving here keeps mapRoute_ empty, so the next appearance tries again; the shared map
        // is not touched.
        if (!start || !end) return;
        mapRoute_ = KLMapRoute::initWithStartAndEnd(start, end);
        // The two ends are independent: a ride with only "from_poi" adds the leg before the start
        // and none after the end.
        if (!fromRide_.empty()) {
            const Json ride = Value(fromRide_).toJson();
            if (auto mine = routeMapPoint(ride, "from_poi")) {
                mine->setReuseIndentify("route_start_associated");
                mine->setBackImage(UIImage::imageNamed("icon_another_start"));
                mapRoute_->setBeforeStart(mine);
            }
            if (auto mine = routeMapPoint(ride, "to_poi")) {
                mine->setReuseIndentify("route_end_associated");
                mine->setBackImage(UIImage::imageNamed("icon_another_end"));
                mapRoute_->setAfterEnd(mine);
            }
        }
    }
    // Handed over on every appearance: another screen may have cleared the shared map (and a
    // move of the map view clears its insets).
    showRoute(true, true);
}

void KLDriverRouteMapController::viewDidLayoutSubviews() {
    KLMapController::viewDidLayoutSubviews();
    // The map follows the content's new size before the route is fitted to it.
    reloadMapview();
    keepRouteInView();
}

// Only stores the value; the refit comes with the next keepRouteInView.
void KLDriverRouteMapController::setPanelBottom(CGFloat bottom) { panelBottom_ = std::max<CGFloat>(0, bottom); }

void KLDriverRouteMapController::keepRouteInView() {
    auto map = KLMapObject::shareInstance();
    auto view = map->existingMapView();
    // Only while this page holds the map with its route.
    if (!mapRoute_ || !view || map->mapRoute() != mapRoute_ || !view->isDescendantOfView(this->view())) return;
    // With an unchanged size, a panel bottom still at 80 does nothing, while a change from 80 to
    // 120 refits.
    if (CGSizeEqualToSize(view->bounds().size, fittedSize_) && panelBottom_ == fittedPanelBottom_) return;
    showRoute(false, false);
}

void KLDriverRouteMapController::showRoute(bool handOver, bool animated) {
    auto map = KLMapObject::shareInstance();
    // The insets go in before the fit, which would otherwise use the old panel bottom.
    map->setMapInsets({panelBottom_, 0, 0, 0});
    if (handOver) map->setMapRoute(mapRoute_);
    else map->fitMapToRoute(animated);
    // With no map view yet this records a zero size, so a map view that gets a real size later
    // counts as changed.
    fittedSize_ = map->existingMapView() ? map->existingMapView()->bounds().size : CGSizeZero;
    fittedPanelBottom_ = panelBottom_;
}

void KLDriverRouteMapController::navigationAction() {
    if (!mapRoute_) return;
    // The sheet reads the route only while this page is still there to hold it.
    KLNavigationSheetController::chooseRouteEnd(self<UIViewController>(), [this] { return mapRoute_; });
}
