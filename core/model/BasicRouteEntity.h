#pragma once
// A route a driver published.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class MapPointEntity;
class VoiceMsgEntity;

class BasicRouteEntity : public JSONModel {
public:
    std::int64_t _id = 0;         // route id ("id")
    std::int64_t route_type = 0;  // a ride type code
    std::string create_time;
    std::string plan_start_time;   // "yyyyMMddHHmmss"
    std::string plan_return_time;  // of a tourism route
    std::shared_ptr<MapPointEntity> start_point;
    std::shared_ptr<MapPointEntity> end_point;
    std::string initiator_comment;  // the driver's message
    std::int64_t timeout = 0;       // time left before the route expires
    std::shared_ptr<VoiceMsgEntity> voice_msg;

    // The route list's label of the type: "城际", "周边游", else "市内".
    std::string routeTypeText() const;
    // Above 0 the route is still searched for; at 0 or less it has expired.
    bool isExpired() const { return timeout <= 0; }
    std::string timeoutText() const;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(BasicRouteEntity)
};
