#pragma once
// The reply of registration ("/User/v4UserRegister"), as a record. Every field is optional.
// The session reads that reply as a dictionary (KLAuth); nothing parses into this record.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class UserSimpleEntity;

class KLUserRegister : public JSONModel {
public:
    std::int32_t code = 0;
    std::string message;
    std::shared_ptr<UserSimpleEntity> userinfo;

    KL_MODEL_DECLARE(KLUserRegister)
};
