/*
 * Lists the route's JSON fields and derives two display texts, one from route_type and one from
 * timeout.
 */
#include "core/model/BasicRouteEntity.h"

#include "core/model/MapPointEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/VoiceMsgEntity.h"

KL_MODEL_DEFINE(BasicRouteEntity, KL_FIELD(_id), KL_FIELD(route_type), KL_FIELD(create_time),
                KL_FIELD(plan_start_time), KL_FIELD(plan_return_time), KL_FIELD(start_point), KL_FIELD(end_point),
                KL_FIELD(initiator_comment), KL_FIELD(timeout), KL_FIELD(voice_msg))

std::string BasicRouteEntity::routeTypeText() const {
    // Any code other than these two gets the in-city label, unknown ones included.
    switch (route_type) {
        case KLRideTypeInterCity: return "城际";
        case KLRideTypeTourism: return "周边游";
        default: return "市内";
    }
}

// A timeout of 1 still reads as searching, 0 as expired.
std::string BasicRouteEntity::timeoutText() const {
    return isExpired() ? "已超时过期" : "持续寻找中···";
}
