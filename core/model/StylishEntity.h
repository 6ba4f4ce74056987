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

    // The stored style text (a JSON array of {"id", "type", "content"}) read back; empty for an
    // empty text or one that is not a JSON array. Elements that are no object are skipped.
    static std::vector<std::shared_ptr<StylishEntity>> entitiesFromStoredText(const std::string& text);
    // The compact stored text of the tags, in their order.
    static std::string storedTextOf(const std::vector<std::shared_ptr<StylishEntity>>& tags);
};

// A list of style tags.
class StylishList : public JSONModel {
public:
    std::vector<std::shared_ptr<StylishEntity>> list;

    KL_MODEL_DECLARE(StylishList)
};
