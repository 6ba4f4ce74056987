#pragma once
// The rated user's reply to a rating.

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class ReviewBackEntity : public JSONModel {
public:
    std::string _id;  // "id"
    std::int64_t ride_id = 0;
    std::string content;
    std::string create_time;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(ReviewBackEntity)
};
