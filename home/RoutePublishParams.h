#pragma once
// A driver's route as the publishing forms fill it and "/Route/addRoute" sends it. Texts that
// were never set (nullopt) are left out of the request, and so is an empty message; the two
// map city ids are always sent (0 when none was found). The voice note, its length and the personal-voice
// flag stay with the form: they go up after the publication.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/Value.h"

class KLLocation;

class RoutePublishParams : public NSObject {
public:
    std::optional<std::string> user_cid;
    std::int64_t route_type = 0;
    std::optional<std::string> initiator_comment;
    std::optional<std::string> plan_start_time;   // "yyyyMMddHHmmss"
    std::optional<std::string> plan_return_time;  // a tourism round trip's return
    std::optional<std::string> start_longitude;   // BD-09, six decimals
    std::optional<std::string> start_latitude;
    std::optional<std::string> start_address;
    std::optional<std::string> start_long_address;
    std::int64_t start_baidu_city_id = 0;
    std::optional<std::string> end_longitude;
    std::optional<std::string> end_latitude;
    std::optional<std::string> end_address;
    std::optional<std::string> end_long_address;
    std::int64_t end_baidu_city_id = 0;
    std::optional<NSData> voiceRecord;  // AMR
    std::int32_t durationCount = 0;     // whole seconds
    bool needSetPersonal = false;

    // The start (end) fields from a place: its point's coordinate texts and addresses; the map
    // city id, or when that is 0 the one the city list knows for the city's name (0 when none).
    void setStartLocation(const KLLocation& location);
    void setEndLocation(const KLLocation& location);

    // The parameters of "/Route/addRoute", in their order.
    ValueDictionary requestParameters() const;
};
