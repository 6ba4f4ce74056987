/*
 * Ties the payment way's members, under their C++ names, to the JSON model.
 */
#include "payment/pay/PaymentEntity.h"

KL_MODEL_DEFINE(PaymentEntity, KL_FIELD(_id), KL_FIELD(name), KL_FIELD(desc), KL_FIELD(state), KL_FIELD(fold))
