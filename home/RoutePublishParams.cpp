/*
 * Copies the start and end places of a route into the form's fields and turns the filled fields
 * into the request's dictionary. Both setters go through one conversion, so the start and the end
 * follow the same rules for a place without a map point and for a missing city id. Setting a place
 * again replaces all five of its values. Building the dictionary leaves the fields as they are, so
 * it can be repeated.
 */
#include "home/RoutePublishParams.h"

#include "core/location/KLCityManagner.h"
#include "core/location/KLLocation.h"
#include "core/model/MapPointEntity.h"
#include "core/model/ProvinceCityEntity.h"

namespace {

struct RoutePoint {
    std::optional<std::string> longitude, latitude, shortAddress, longAddress;
    std::int64_t baiduCityId = 0;
};

RoutePoint routePointOf(const KLLocation& location) {
    RoutePoint p;
    auto point = location.transform2MapPoint();
    // Without a point the defaults go back, four nullopts and a 0, so a setter called with such a
    // place clears what an earlier place had filled in.
    if (!point) return p;
    p.longitude = point->longitude;
    p.latitude = point->latitude;
    p.shortAddress = point->short_address;
    p.longAddress = point->long_address;
    if (point->city) {
        p.baiduCityId = point->city->baidu_city_id;
        // The lookup by name runs only for an id of 0, so an id that came with the point is kept.
        if (p.baiduCityId == 0) p.baiduCityId = KLCityManagner::sharedManager()->findBaiduCityIdByCity(point->city->city_name);
    }
    return p;
}

// Nullopt leaves the key out, but a text that is set and empty is still sent.
void setIfPresent(ValueDictionary& params, const char* key, const std::optional<std::string>& value) {
    if (value) params.set(key, *value);
}

}  // namespace

void RoutePublishParams::setStartLocation(const KLLocation& location) {
    RoutePoint p = routePointOf(location);
    start_longitude = p.longitude;
    start_latitude = p.latitude;
    start_address = p.shortAddress;
    start_long_address = p.longAddress;
    start_baidu_city_id = p.baiduCityId;
}

void RoutePublishParams::setEndLocation(const KLLocation& location) {
    RoutePoint p = routePointOf(location);
    end_longitude = p.longitude;
    end_latitude = p.latitude;
    end_address = p.shortAddress;
    end_long_address = p.longAddress;
    end_baidu_city_id = p.baiduCityId;
}

ValueDictionary RoutePublishParams::requestParameters() const {
    ValueDictionary params;
    setIfPresent(params, "user_cid", user_cid);
    params.set("route_type", route_type);
    // A route without a message sends none, not an empty one.
    if (initiator_comment && !initiator_comment->empty()) params.set("initiator_comment", *initiator_comment);
    setIfPresent(params, "plan_start_time", plan_start_time);
    setIfPresent(params, "plan_return_time", plan_return_time);
    setIfPresent(params, "start_longitude", start_longitude);
    setIfPresent(params, "start_latitude", start_latitude);
    setIfPresent(params, "start_address", start_address);
    setIfPresent(params, "start_long_address", start_long_address);
    params.set("start_baidu_city_id", start_baidu_city_id);
    setIfPresent(params, "end_longitude", end_longitude);
    setIfPresent(params, "end_latitude", end_latitude);
    setIfPresent(params, "end_address", end_address);
    setIfPresent(params, "end_long_address", end_long_address);
    params.set("end_baidu_city_id", end_baidu_city_id);
    return params;
}
