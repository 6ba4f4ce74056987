/*
 * Supplies the steps in which the lists differ. Each request override starts from the base's
 * pageParameters, adds the keys it has, and hands the form to post, directly or through
 * postWithRide. The base calls request with its loading flag already raised and only the reply
 * lowers it, so an override has to send in every branch, even when an id or a place is missing.
 * Keys set here replace a caller's option of the same name.
 */
#include "matching/KLOrderListAdapters.h"

#include <nlohmann/json.hpp>

#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "core/model/BasicRouteEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/SceneEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"

KELO_CLASS(KLNearbyListAdapter) {}
KELO_CLASS(KLNearbyPassengerAdapter) {}
KELO_CLASS(KLNearbyDriverDriverAdapter) {}
KELO_CLASS(KLSceneDriverRouteListAdapter) {}
KELO_CLASS(KLScenePassengerOrderListAdapter) {}
KELO_CLASS(KLAttentionListAdapter) {}
KELO_CLASS(KLMultiRideListAdapter) {}
KELO_CLASS(KLInterCityListAdapter) {}
KELO_CLASS(KLRouteSearchingListAdapter) {}
KELO_CLASS(KLSameWayListAdapter) {}
KELO_CLASS(KLSameWayRouteListAdapter) {}
KELO_CLASS(KLSameWayPassengerListAdapter) {}
KELO_CLASS(KLSameWayDriverListAdapter) {}

namespace {

// "%f" writes six decimals, so 121.4737 becomes "121.473700".
std::string adaptersDegrees(double value) { return NSString::stringWithFormat("%f", {value}); }

// The result can be null while no place is known, so callers test it before they read a
// coordinate.
std::shared_ptr<KLLocation> adaptersCurrentLocation() { return KLLocationService::defaultService()->currentLocation(); }

}  // namespace

void KLNearbyListAdapter::request(Callback callback) {
    ValueDictionary params = pageParameters();
    // Fixed here; the base's type is not read, so setType has no effect on this list.
    params.set("ride_type", 3);
    // Without a place both centre keys are left out, since zeros would name a real point on the
    // map.
    if (auto location = adaptersCurrentLocation()) {
        params.set("center_longitude", adaptersDegrees(location->coordinate().longitude));
        params.set("center_latitude", adaptersDegrees(location->coordinate().latitude));
    }
    post("/BookingDriver/getNearbyBookingRideList", params, std::move(callback));
}
std::string KLNearbyListAdapter::emptyListTip() const { return "订单被抢光了，下次要快哦"; }

void KLNearbyPassengerAdapter::request(Callback callback) {
    post("/BookingPassenger/getNearbyRideList", pageParameters(), std::move(callback));
}
std::string KLNearbyPassengerAdapter::emptyListTip() const { return "暂时还没发现附近乘客订单哦"; }

void KLNearbyDriverDriverAdapter::request(Callback callback) {
    ValueDictionary params = pageParameters();
    params.set("route_type", 3);
    post("/Route/searchRouteList", params, std::move(callback));
}
std::string KLNearbyDriverDriverAdapter::emptyListTip() const { return "暂时还没发现附近车主哦"; }

void KLSceneDriverRouteListAdapter::request(Callback callback) {
    ValueDictionary params = pageParameters();
    // The path is the same as that of KLNearbyDriverDriverAdapter; only this number tells the two
    // requests apart, 21 here and 3 there.
    params.set("route_type", 21);
    post("/Route/searchRouteList", params, std::move(callback));
}
std::string KLSceneDriverRouteListAdapter::emptyListTip() const { return "暂时没有顺路车主"; }

void KLScenePassengerOrderListAdapter::request(Callback callback) {
    ValueDictionary params = pageParameters();
    // Start and end are filled independently: without a scene the five keys of the end are
    // missing, but the start is still sent if there is a place.
    if (scene_) {
        params.set("scene_id", scene_->_id);
        params.set("end_latitude", adaptersDegrees(scene_->lat));
        params.set("end_longitude", adaptersDegrees(scene_->lon));
        params.set("end_long_address", scene_->long_address);
        params.set("end_address", scene_->address);
    }
    if (auto location = adaptersCurrentLocation()) {
        params.set("start_latitude", adaptersDegrees(location->coordinate().latitude));
        params.set("start_longitude", adaptersDegrees(location->coordinate().longitude));
        // Coordinates can be known before their address is. An empty address is left out, whereas
        // the scene's addresses above are sent as they are.
        if (!location->address().empty()) params.set("start_long_address", location->address());
        if (!location->short_address().empty()) params.set("start_address", location->short_address());
    }
    // Sent on every page with empty text. As they are set after the options, a filter cannot
    // supply these two times.
    params.set("plan_start_time", "");
    params.set("plan_return_time", "");
    post("/BookingDriver/getTourismRideList", params, std::move(callback));
}
std::string KLScenePassengerOrderListAdapter::emptyListTip() const { return "暂时没有顺路乘客"; }

void KLAttentionListAdapter::request(Callback callback) {
    post("/BookingDriver/getWatchedRideOrderList", pageParameters(), std::move(callback));
}

void KLMultiRideListAdapter::request(Callback callback) {
    ValueDictionary params = pageParameters();
    // An unset id drops the key but not the request, as returning early would leave the list
    // loading and its callback unanswered.
    if (rideId_) params.set("last_ride_id", *rideId_);
    post("/BookingDriver/getMultiRideList", params, std::move(callback));
}
std::string KLMultiRideListAdapter::emptyListTip() const { return "目前还没有合适的1+1订单"; }

void KLInterCityListAdapter::request(Callback callback) {
    ValueDictionary params = pageParameters();
    if (routeId_) params.set("route_id", *routeId_);
    // Shares its path with KLRouteSearchingListAdapter, which takes the route type from its caller
    // instead of fixing it at 7.
    params.set("route_type", 7);
    post("/BookingDriver/getRideListByRoute", params, std::move(callback));
}
std::string KLInterCityListAdapter::emptyListTip() const { return "暂无订单"; }

void KLRouteSearchingListAdapter::request(Callback callback) {
    ValueDictionary params = pageParameters();
    if (routeId_) params.set("route_id", *routeId_);
    if (routeType_) params.set("route_type", *routeType_);
    post("/BookingDriver/getRideListByRoute", params, std::move(callback));
}
std::string KLRouteSearchingListAdapter::emptyListTip() const {
    return "暂无订单，系统会持续搜索至出发时间，\n乘客也有可能主动联系您哦";
}
// The base calls this only for a reply that is an object with an array as its list, on first and
// later pages alike. If route_info is missing, is no object or gives no entity, the earlier route
// stays.
void KLRouteSearchingListAdapter::takeReply(const Json& reply) {
    auto it = reply.find("route_info");
    if (it == reply.end() || !it->is_object()) return;
    if (auto route = BasicRouteEntity::fromDictionary(*it)) routeEntity_ = route;
}

// Common body of the same-way requests, which differ only in path. The ride is read anew for each
// page, so after setting another one the caller has to reload, or the next page for the new ride
// is appended to the old one's items.
void KLSameWayListAdapter::postWithRide(const std::string& path, Callback callback) {
    ValueDictionary params = pageParameters();
    if (lastRideEntity_) params.set("ride_id", lastRideEntity_->_id);
    post(path, params, std::move(callback));
}

void KLSameWayRouteListAdapter::request(Callback callback) { postWithRide("/Route/getSameWayRouteList", std::move(callback)); }
std::string KLSameWayRouteListAdapter::emptyListTip() const { return "暂时还没发现顺路小伙伴哦"; }

void KLSameWayPassengerListAdapter::request(Callback callback) {
    postWithRide("/BookingPassenger/getSameWayRides", std::move(callback));
}
std::string KLSameWayPassengerListAdapter::emptyListTip() const { return "暂时还没发现顺路小伙伴哦"; }

void KLSameWayDriverListAdapter::request(Callback callback) {
    postWithRide("/BookingPassenger/getSameWayDriverList", std::move(callback));
}
std::string KLSameWayDriverListAdapter::emptyListTip() const { return "当前暂无可推荐的同路车主哦"; }
