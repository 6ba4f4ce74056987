#pragma once
// The reply of "V3/BookingPassenger/shakeADriver": the shakes left today and the driver found
// (an empty "driver_cid" means none).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class PersonalityEntity;

class ShakeDriverEntity : public JSONModel {
public:
    std::string driver_cid;
    std::string driver_image_url;      // small avatar (not shown)
    std::string driver_big_image_url;  // the card's avatar
    std::string driver_nick_name;
    std::int32_t driver_gender = 0;  // 1 male, other values female
    std::string car_brand_name;
    std::string industry;  // the industry id as text; empty when not set
    std::shared_ptr<PersonalityEntity> driver_personality;
    std::string invite_time;

    KL_MODEL_DECLARE(ShakeDriverEntity)
};

class ShakeDriverEntityInfo : public JSONModel {
public:
    std::int32_t today_shake_times = 0;  // shakes left today
    std::int32_t exists = 0;
    std::shared_ptr<ShakeDriverEntity> driver_info;

    // A driver with a non-empty cid came with the reply.
    bool foundDriver() const;

    KL_MODEL_DECLARE(ShakeDriverEntityInfo)
};
