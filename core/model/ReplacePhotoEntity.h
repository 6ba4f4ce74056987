#pragma once
// The replacement driving licence photo of a certified driver.

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class ReplacePhotoEntity : public JSONModel {
public:
    std::int32_t _id = 0;  // "id"
    std::string photo_url;
    std::string photo_info;          // review remark
    std::int32_t photo_type = 0;     // 1: the driving licence
    std::int32_t photo_state = 0;    // review state

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(ReplacePhotoEntity)
};

// Reply of the licence replacement upload; without the new record there is none.
class ReplacePhotoInfoEntity : public JSONModel {
public:
    std::shared_ptr<ReplacePhotoEntity> photo_info;

    static bool propertyIsOptional(std::string_view) { return false; }
    KL_MODEL_DECLARE(ReplacePhotoInfoEntity)
};
