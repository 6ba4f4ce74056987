#pragma once
// One replacement of a certified driver's car photo. The driver record keeps these as plain
// dictionaries with exactly these keys; the current replacement is the last one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class CarPhotoInfoEntity : public JSONModel {
public:
    std::int32_t photo_id = 0;  // 0 when there is none
    std::string user_cid;
    std::string carPhotoUrl;
    std::string carPhotoInfo;        // review remark
    std::int32_t carPhotoState = 0;  // 1 under review, 2 not passed, 3 certified

    // Each field from the dictionary entry of its name (numbers or numeric texts for the
    // integers); other entries, nulls and values of no use are passed over.
    std::shared_ptr<CarPhotoInfoEntity> initWithDict(const Value& dictionary);
    // A new record made so; for no dictionary (nil), an empty one.
    static std::shared_ptr<CarPhotoInfoEntity> carinfoWithDict(const Value& dictionary);

    KL_MODEL_DECLARE(CarPhotoInfoEntity)
};

// The car photo replacements of a driver.
class CarPhotoInfoListEntity : public JSONModel {
public:
    std::vector<std::shared_ptr<CarPhotoInfoEntity>> carPhotoInfos;

    KL_MODEL_DECLARE(CarPhotoInfoListEntity)
};
