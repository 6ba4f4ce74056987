/*
 * Lists the six fields of the withdrawal account for the JSON model.
 */
#include "core/model/AliapydrawEntity.h"

KL_MODEL_DEFINE(AliapydrawEntity, KL_FIELD(accountName), KL_FIELD(alipay_account_name), KL_FIELD(nameChangeEnable),
                KL_FIELD(withdrawEnable), KL_FIELD(message), KL_FIELD(withdraw_suc_msg))
