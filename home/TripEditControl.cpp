/*
 * Turns a trip record into a flat dictionary of parameters and posts it, wrapped in a render
 * object, as a notification. A trip passed by its base type is first sorted by its real class and
 * then takes the same path as the two typed calls. The calls return nothing, and the render
 * carries the name under which the caller hears of the reply. The two parameter builders send
 * nothing, so they can be called on their own.
 */
#include "home/TripEditControl.h"

#include <nlohmann/json.hpp>

#include "core/api/RequestUtils.h"
#include "core/model/DriverTripEntity.h"
#include "core/model/PassengerTripEntity.h"
#include "core/model/ThroughPointEntity.h"
#include "core/session/KLAuth.h"
#include "core/store/DataControlCenter.h"
#include "core/store/DataControlRender.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/values/JsonValue.h"

namespace {

// For optional fields: an empty text leaves the key out. Required fields call set directly
// instead, which keeps their key even when the text is empty.
void setWhenSet(ValueDictionary& params, const char* key, const std::string& value) {
    if (!value.empty()) params.set(key, value);
}

void sendTripEdit(const std::string& path, ValueDictionary tripParams, const std::string& noticeName) {
    ValueDictionary params;
    RequestUtils::generalParametersEncapsulate(params, RequestUtils::getTimeString());
    // Without a user id or a token the key still goes out, with an empty text.
    params.set("cid", KLAuth::userCid().value_or(""));
    params.set("token", KLAuth::token().value_or(""));
    // The trip's parameters go in last. Neither builder uses "cid" or "token", so these two stay
    // as set above; a new trip key must not reuse those names.
    for (const auto& key : tripParams.keys()) params.set(key, tripParams[key]);
    auto render = alloc<DataControlRender>()->initWithName(RequestUtils::getRequestUrl(path));
    render->setViewRequestModal(DataControlRender::RequestServerOnly);
    render->setNotificationName(noticeName);
    // The dictionary is moved away here, so every parameter has to be in it before this line.
    render->setRequestParameters(std::move(params));
    NSNotificationCenter::defaultCenter()->postNotificationName(DATA_CONTROL_SEN_NOTIFICATION, render);
}

}  // namespace

std::shared_ptr<TripEditControl> TripEditControl::sharedConstant() { return platform::Singleton<TripEditControl>::shared(); }

// A null trip fails both casts, so nothing is posted for it.
void TripEditControl::tripEditRequestReally(const std::shared_ptr<NSObject>& trip, const std::string& noticeName) {
    if (auto passenger = std::dynamic_pointer_cast<PassengerTripEntity>(trip)) passengerTripSetRequestReally(*passenger, noticeName);
    else if (auto driver = std::dynamic_pointer_cast<DriverTripEntity>(trip)) driverTripEditRequestReally(*driver, noticeName);
}

ValueDictionary TripEditControl::driverTripParameters(const DriverTripEntity& trip) {
    ValueDictionary p;
    p.set("tripid", trip.tripId);
    p.set("startlat", trip.fromLat);
    p.set("startlon", trip.fromLon);
    p.set("endlat", trip.toLat);
    p.set("endlon", trip.toLon);
    p.set("startname", trip.fromAddress);
    p.set("endname", trip.toAddress);
    setWhenSet(p, "checkpoint", trip.checkPoint);
    // "2016-08-01 08:30:00" gives "08:30". A start time that is already just "08:30" formats to an
    // empty text, and the next line then sends it unchanged.
    const std::string goTime = ApplicationUtils::formatTimeWithFormat(trip.startTime, "HH:mm");
    p.set("gotime", goTime.empty() ? trip.startTime : goTime);
    setWhenSet(p, "cost", trip.cost);
    setWhenSet(p, "seatnum", trip.seatNum);
    setWhenSet(p, "remark", trip.remark);
    setWhenSet(p, "startbusinessarea", trip.fromBusinessArea);
    setWhenSet(p, "endbusinessarea", trip.toBusinessArea);
    setWhenSet(p, "weekday", trip.weekday);
    if (!trip.throughPointList.empty()) {
        // The through points' array itself, with the keys they are read by.
        Json points = Json::array();
        for (const auto& point : trip.throughPointList) {
            // Null entries are skipped, so the array can be shorter than the list; a list of nulls
            // alone still sends the key, with an empty array.
            if (point) points.push_back(point->toDictionary());
        }
        p.set("throughpoint", platform::jsonString(points));
    }
    return p;
}

ValueDictionary TripEditControl::passengerTripParameters(const PassengerTripEntity& trip) {
    ValueDictionary p;
    p.set("tripid", trip.tripid);
    p.set("type", static_cast<std::int64_t>(trip.type));
    p.set("startlat", trip.fromLat);
    p.set("startlon", trip.fromLon);
    p.set("endlat", trip.toLat);
    p.set("endlon", trip.toLon);
    // The passenger request names its addresses "startaddress" and "endaddress", where the
    // driver's has "startname" and "endname", so the keys can't be shared between the builders.
    p.set("startaddress", trip.fromAddress);
    p.set("endaddress", trip.toAddress);
    setWhenSet(p, "startbusinessarea", trip.fromBusinessArea);
    setWhenSet(p, "endbusinessarea", trip.toBusinessArea);
    return p;
}

void TripEditControl::driverTripEditRequestReally(const DriverTripEntity& trip, const std::string& noticeName) {
    sendTripEdit("V3/DriverTrip/driverTripEditV21", driverTripParameters(trip), noticeName);
}

void TripEditControl::passengerTripSetRequestReally(const PassengerTripEntity& trip, const std::string& noticeName) {
    sendTripEdit("V3/PassengerTrip/passengerTripSetV21", passengerTripParameters(trip), noticeName);
}
