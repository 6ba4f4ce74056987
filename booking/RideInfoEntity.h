#pragma once
// The reply of a booking: the new order, and parts the app carries without reading them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "booking/PriceEntity.h"
#include "core/model/RideEntity.h"
#include "platform/foundation/model/JSONModel.h"
#include "platform/foundation/values/Value.h"

class RideInfoEntity : public JSONModel {
public:
    std::shared_ptr<RideEntity> ride;  // the new order
    std::int32_t updateLivingPoint = 0;
    std::int32_t updateWorkingPoint = 0;
    std::shared_ptr<TipInfoEntity> tip_info;
    std::optional<ValueDictionary> ad_entity;  // an advertisement record, kept as it came
    std::vector<Value> same_way_user_imgs;
    std::int32_t enable_ride_count = 0;
    std::string multi_save_price_info;

    KL_MODEL_DECLARE(RideInfoEntity)
};
using RideInfoEntityRef = std::shared_ptr<RideInfoEntity>;
