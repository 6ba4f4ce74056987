/*
 * Ties one bank and the list reply to the JSON model, members by name.
 */
#include "payment/wallet/BankEntity.h"

KL_MODEL_DEFINE(BankEntity, KL_FIELD(cid), KL_FIELD(bank_name), KL_FIELD(bank_ename), KL_FIELD(_description),
                KL_FIELD(logo_image_url))
KL_MODEL_DEFINE(KLGetBankListEntity, KL_FIELD(code), KL_FIELD(message), KL_FIELD(list))
