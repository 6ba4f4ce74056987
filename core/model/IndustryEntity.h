#pragma once
// One entry of the server's industry list.

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class IndustryEntity : public JSONModel {
public:
    std::int32_t _id = 0;  // "id"; the value stored in the profile
    std::string name;
    std::string create_time;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(IndustryEntity)
};
