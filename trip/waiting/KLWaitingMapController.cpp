/*
 * Puts a waiting order on the shared map each time the page appears. The route is drawn straight
 * from the stored ride, while the drivers come from one request whose answer is kept in
 * nearbyDrivers_ and drawn from there. showRoute does not wait for that answer, so the two sets of
 * points are built and added apart from each other. setRide has to come before the appearance that
 * should show the ride, since it only stores the data and draws nothing.
 */
#include "trip/waiting/KLWaitingMapController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/model/MapPointEntity.h"
#include "core/model/SimpleDriverEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "map/KLMapObject.h"
#include "map/KLMapPoint.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/map/BMKMapView.h"
#include "trip/detail/KLOrderRoles.h"
#include "trip/waiting/RideDriversEntityInfo.h"

KELO_CLASS(KLWaitingMapController) {}

namespace {

// The coordinate of a place record ("latitude", "longitude" as texts or numbers).
std::optional<CLLocationCoordinate2D> waitingMapCoordinate(const Json& ride, const char* key) {
    if (!platform::hasKey(ride, key)) return std::nullopt;
    const Json& place = ride[key];
    // A place that is not an object yields no coordinate, so showRoute leaves that point out.
    if (!place.is_object()) return std::nullopt;
    return CLLocationCoordinate2D{platform::doubleValue(place, "latitude"), platform::doubleValue(place, "longitude")};
}

}  // namespace

// Starts with a null Json, so ride() has something to refer to before setRide. The is_object()
// checks fail on it, so an appearance then neither asks for drivers nor draws a route.
KLWaitingMapController::KLWaitingMapController() : ride_(std::make_shared<Json>()) {}

void KLWaitingMapController::setRide(const Json& ride) {
    // The old copy is released here, so a reference taken from ride() earlier must not be used
    // after this call.
    ride_ = std::make_shared<Json>(ride);
}

void KLWaitingMapController::viewWillAppear(bool animated) {
    KLMapController::viewWillAppear(animated);
    if (nearbyDrivers_) {
        showDrivers();
    } else if (ride_->is_object()) {
        ValueDictionary params;
        params.set("user_cid", Value(KLAuth::userCid().value_or("")));
        params.set("ride_id", Value(KLOrderRoles::rideIdText(*ride_)));
        params.set("page", Value(1));
        params.set("page_size", Value(kPageSize));
        std::weak_ptr<KLWaitingMapController> weak = weakSelf<KLWaitingMapController>();
        KLPhpClient::request(
            "/BookingPassenger/getRideDrivers", params,
            [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
                // The lock keeps the page alive until the callback ends.
                auto me = weak.lock();
                if (!me || !reply) return;
                // No list: nothing is kept, and the next appearance asks again.
                const Json* list = platform::jsonMember(*reply, "drivers");
                if (!list || !list->is_array()) return;
                auto drivers = RideDriversEntityInfo::fromDictionary(*reply);
                // An unreadable record is stored as an empty list, not as nullopt. It counts as an
                // answer, so later appearances do not ask again.
                me->nearbyDrivers_ = drivers ? drivers->drivers : std::vector<std::shared_ptr<SimpleDriverEntity>>{};
                me->showDrivers();
            },
            nullptr);
    }
    showRoute();
}

void KLWaitingMapController::showDrivers() {
    if (!nearbyDrivers_) return;
    auto mapObject = KLMapObject::shareInstance();
    auto mapView = mapObject->mapView();
    // Leaving before the clear keeps driverPoints_ at what was last drawn.
    if (!mapView || mapView->superview() != mapContainer()) return;
    driverPoints_.clear();
    std::vector<BMKAnnotationRef> points;
    for (const auto& driver : *nearbyDrivers_) {
        const auto& start = driver ? driver->driver_start_point : nullptr;
        if (!start) continue;
        auto point = alloc<KLDriverInfoAnnotation>();
        point->setCoordinate({Value(start->latitude).doubleValue(), Value(start->longitude).doubleValue()});
        point->loadDriverInfo(driver);
        driverPoints_.push_back(point);
        points.push_back(point);
    }
    if (!points.empty()) mapObject->addPoints(points);
}

void KLWaitingMapController::showRoute() {
    if (!ride_->is_object()) return;
    routePoints_.clear();
    if (auto from = waitingMapCoordinate(*ride_, "from_poi")) {
        auto start = alloc<KLUserStartAnnotation>();
        start->setCoordinate(*from);
        start->loadUserInfo(GlobalObj::userInfoEntity());
        routePoints_.push_back(start);
    }
    if (auto to = waitingMapCoordinate(*ride_, "to_poi")) {
        auto end = KLMapPoint::initWithCoordinate(*to);
        end->setBackImage(UIImage::imageNamed("icon_end"));
        routePoints_.push_back(end);
    }
    if (routePoints_.empty()) return;
    auto mapObject = KLMapObject::shareInstance();
    mapObject->addPoints(std::vector<BMKAnnotationRef>(routePoints_.begin(), routePoints_.end()));
    auto mapView = mapObject->mapView();
    // The start is pushed first, so front() is the start when "from_poi" gave a coordinate and the
    // end otherwise. The empty check above guarantees that there is one.
    const auto& first = routePoints_.front();
    mapView->selectAnnotation(first, true);
    mapView->setCenterCoordinate(first->coordinate());
    mapView->setZoomLevel(kZoomLevel);
}
