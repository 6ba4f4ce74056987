#pragma once
// The car list records of "/Common/carTypeList" (brands) and "/Common/getCarTypeModel"
// (models). The pickers keep the replies as plain dictionaries; these are their typed forms.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class CarTypeEntity : public JSONModel {
public:
    std::string carTypeId;  // "id"
    std::string logo;
    std::string name;
    std::string pinyin;
    bool isHot = false;  // "ishot"

    static JSONKeyMapper keyMapper() { return {{"id", "carTypeId"}, {"ishot", "isHot"}}; }
    KL_MODEL_DECLARE(CarTypeEntity)
};

class CarList : public JSONModel {
public:
    std::vector<std::shared_ptr<CarTypeEntity>> list;

    static bool propertyIsOptional(std::string_view) { return false; }
    KL_MODEL_DECLARE(CarList)
};

class CarTypeModel : public JSONModel {
public:
    std::int32_t _id = 0;  // "id": the car type code the car screens store
    std::int32_t brand_id = 0;
    std::string brand_name;
    std::string brand_image;
    std::int32_t brand_is_hot = 0;
    std::string model;
    std::string model_ename;
    std::string logo_image_url;
    std::string brand_letter;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(CarTypeModel)
};

class KLCarModalEntity : public JSONModel {
public:
    std::int32_t code = 0;
    std::string message;
    std::vector<std::shared_ptr<CarTypeModel>> list;

    KL_MODEL_DECLARE(KLCarModalEntity)
};
