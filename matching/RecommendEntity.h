#pragma once
// A recommended trip kept beside the route search: who offers it and its id. Every field is
// required: a dictionary that lacks one does not make a record.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/model/JSONModel.h"

class RecommendEntity : public JSONModel {
public:
    std::string avatar;
    std::int32_t gender = 0;
    std::string name;
    std::string tripid;

    static bool propertyIsOptional(std::string_view) { return false; }
    KL_MODEL_DECLARE(RecommendEntity)
};
