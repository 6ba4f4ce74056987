/*
 * Lists the fields that the two shake reply models map from JSON, and decides whether a driver was
 * found by the driver's cid alone, without consulting `exists`.
 */
#include "matching/ShakeDriverEntity.h"

#include "core/model/PersonalityEntity.h"

KL_MODEL_DEFINE(ShakeDriverEntity, KL_FIELD(driver_cid), KL_FIELD(driver_image_url), KL_FIELD(driver_big_image_url),
                KL_FIELD(driver_nick_name), KL_FIELD(driver_gender), KL_FIELD(car_brand_name), KL_FIELD(industry),
                KL_FIELD(driver_personality), KL_FIELD(invite_time))

KL_MODEL_DEFINE(ShakeDriverEntityInfo, KL_FIELD(today_shake_times), KL_FIELD(exists), KL_FIELD(driver_info))

bool ShakeDriverEntityInfo::foundDriver() const { return driver_info && !driver_info->driver_cid.empty(); }
