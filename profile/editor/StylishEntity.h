#pragma once
// A profile style tag.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class StylishEntity : public JSONModel {
public:
    std::int32_t _id = 0;     // "id"
    std::int32_t type = 0;    // the dimension: 1, 2 or 3
    std::string content;      // the tag's text

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(StylishEntity)
};

// A list of style tags.
class StylishList : public JSONModel {
public:
    std::vector<std::shared_ptr<StylishEntity>> list;

    KL_MODEL_DECLARE(StylishList)
};
