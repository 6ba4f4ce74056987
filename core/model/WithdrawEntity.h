#pragma once
// The user's bank-card withdrawal account as the server keeps it.

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class WithdrawEntity : public JSONModel {
public:
    std::string bankCid;  // the saved bank
    std::string subbankCity;
    std::string subbankAddress;
    std::string bankCardNo;  // whole
    std::string accountName;
    std::int32_t nameChangeEnable = 0;  // 0: the holder's name is locked
    std::int32_t withdrawEnable = 0;    // non-zero: withdrawing allowed
    std::string message;                // shown when withdrawing is not allowed
    std::string withdraw_suc_msg;

    KL_MODEL_DECLARE(WithdrawEntity)
};
