#pragma once
// A city of the server's city list.

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class ProvinceCityEntity : public JSONModel {
public:
    std::int32_t _id = 0;            // the server's city id ("id")
    std::int32_t baidu_city_id = 0;  // the map service's city id
    std::string province_name;
    std::string province_ename;  // pinyin
    std::string city_name;
    std::string city_ename;  // pinyin

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(ProvinceCityEntity)
};
