/*
 * Maps an insurance order and checks its premium: a fee of "-2" makes readAmounts false, so
 * validate refuses the record.
 */
#include "core/model/InsuranceOrderEntity.h"

#include "core/model/KLReplyMoney.h"

KL_MODEL_DEFINE(InsuranceOrderEntity, KL_FIELD(_id), KL_FIELD(product_id), KL_FIELD(user_cid), KL_FIELD(order_id),
                KL_FIELD(insurance_provider_cid), KL_FIELD(insurance_fee), KL_FIELD(status))

bool InsuranceOrderEntity::readAmounts(const Json& json) { return KLReplyMoney::readInto(json, "insurance_fee", insurance_fee); }
