#pragma once
// A reply record of the province/city list; the bank-card form's city choice uses the app's
// own city list instead.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/model/ProvinceCityEntity.h"
#include "platform/foundation/model/JSONModel.h"

class KLGetProvinceCityListEntity : public JSONModel {
public:
    std::int32_t code = 0;
    std::string message;
    std::vector<std::shared_ptr<ProvinceCityEntity>> list;

    KL_MODEL_DECLARE(KLGetProvinceCityListEntity)
};
