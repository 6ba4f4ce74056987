#pragma once
// A driver's same-city line, as an order list reply may carry it.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class MapPointEntity;

class DriverInnerCityLineEntity : public JSONModel {
public:
    std::int64_t _id = 0;  // "id"
    std::int64_t distance_meters = 0;
    std::int64_t timeout = 0;
    std::string name;
    std::string plan_start_time;
    std::shared_ptr<MapPointEntity> start_point;
    std::shared_ptr<MapPointEntity> end_point;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(DriverInnerCityLineEntity)
};
