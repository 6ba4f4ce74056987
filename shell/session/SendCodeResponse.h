#pragma once
// The reply of a check-code request, as a record: the code the server sent, under
// "checkcode". Optional. The check-code screen reads its replies as dictionaries; nothing
// parses into this record.

#include <string>

#include "platform/foundation/model/JSONModel.h"

class SendCodeResponse : public JSONModel {
public:
    std::string checkCode;

    static JSONKeyMapper keyMapper() { return {{"checkcode", "checkCode"}}; }
    KL_MODEL_DECLARE(SendCodeResponse)
};
