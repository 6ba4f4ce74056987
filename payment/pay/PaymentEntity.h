#pragma once
// One payment way the server offers for an order: its type number (the table of
// KLOrderPayHelper::payTypeNameByType), titles, whether it is recommended (state 1) and whether
// the chooser opens folded when it is the preselected way (fold 1).

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class PaymentEntity : public JSONModel {
public:
    std::int32_t _id = 0;  // JSON "id"
    std::string name;
    std::string desc;  // JSON "description"; may be empty
    std::int32_t state = 0;
    std::int32_t fold = 0;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}, {"description", "desc"}}; }

    KL_MODEL_DECLARE(PaymentEntity)
};
