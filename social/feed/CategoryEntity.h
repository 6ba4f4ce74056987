#pragma once
// A topic of the companion posts: JSON "id" is the property `_id`, the value of a post's
// "category_id".

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class CategoryEntity : public JSONModel {
public:
    std::int32_t _id = 0;
    std::string title;  // without the "#" marks
    std::string desc;
    std::string image_url;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(CategoryEntity)
};
