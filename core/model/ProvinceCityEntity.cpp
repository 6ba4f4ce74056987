/*
 * Lists the mapped fields of a city; _id is read from the key "id".
 */
#include "core/model/ProvinceCityEntity.h"

KL_MODEL_DEFINE(ProvinceCityEntity, KL_FIELD(_id), KL_FIELD(baidu_city_id), KL_FIELD(province_name),
                KL_FIELD(province_ename), KL_FIELD(city_name), KL_FIELD(city_ename))
