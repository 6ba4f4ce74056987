/*
 * Lists the fields of the bank-card withdrawal account for the JSON model layer to map.
 */
#include "core/model/WithdrawEntity.h"

KL_MODEL_DEFINE(WithdrawEntity, KL_FIELD(bankCid), KL_FIELD(subbankCity), KL_FIELD(subbankAddress),
                KL_FIELD(bankCardNo), KL_FIELD(accountName), KL_FIELD(nameChangeEnable), KL_FIELD(withdrawEnable),
                KL_FIELD(message), KL_FIELD(withdraw_suc_msg))
