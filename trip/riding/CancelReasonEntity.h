#pragma once
// The reasons the server offers for cancelling a taken or paid order
// ("V3/BookingPassenger/getCancelReasonList").

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class CancelReasonEntity : public JSONModel {
public:
    std::int32_t _id = 0;  // "id"
    std::string content;    // shown and sent
    std::string create_time;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(CancelReasonEntity)
};

class CancelReasonEntityList : public JSONModel {
public:
    std::vector<std::shared_ptr<CancelReasonEntity>> list;

    KL_MODEL_DECLARE(CancelReasonEntityList)
};
