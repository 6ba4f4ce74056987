#pragma once
// A page of an order list: the orders, the size of the whole list, the passenger's totals
// and the driver's same-city line.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class DriverInnerCityLineEntity;
class RideItemInfoEntity;

class BookingRideList : public JSONModel {
public:
    std::vector<std::shared_ptr<RideItemInfoEntity>> list;
    std::int32_t total_count = 0;
    std::int32_t onride_num_p = 0;
    std::int32_t sum_meters_p = 0;
    std::int32_t sum_savec_p = 0;
    std::shared_ptr<DriverInnerCityLineEntity> line_info;

    KL_MODEL_DECLARE(BookingRideList)
};
