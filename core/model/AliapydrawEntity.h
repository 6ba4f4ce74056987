#pragma once
// The user's Alipay withdrawal account.

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class AliapydrawEntity : public JSONModel {
public:
    std::string accountName;          // the payee
    std::string alipay_account_name;  // a phone number or an e-mail address, whole
    std::int32_t nameChangeEnable = 0;
    std::int32_t withdrawEnable = 0;
    std::string message;
    std::string withdraw_suc_msg;

    KL_MODEL_DECLARE(AliapydrawEntity)
};
