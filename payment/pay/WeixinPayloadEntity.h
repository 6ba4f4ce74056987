#pragma once
// The chat-app payment request's fields as the server signed them. The JSON key "wxpackage"
// fills `package`; `timestamp` is a decimal text turned into a 32-bit integer when used.

#include <string>

#include "platform/foundation/model/JSONModel.h"

class WeixinPayloadEntity : public JSONModel {
public:
    std::string appid;
    std::string noncestr;
    std::string partnerid;
    std::string prepayid;
    std::string sign;
    std::string timestamp;
    std::string package;

    static JSONKeyMapper keyMapper() { return {{"wxpackage", "package"}}; }

    KL_MODEL_DECLARE(WeixinPayloadEntity)
};
