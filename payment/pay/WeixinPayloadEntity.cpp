/*
 * Ties the signed request's text members to the JSON model by name.
 */
#include "payment/pay/WeixinPayloadEntity.h"

KL_MODEL_DEFINE(WeixinPayloadEntity, KL_FIELD(appid), KL_FIELD(noncestr), KL_FIELD(partnerid), KL_FIELD(prepayid),
                KL_FIELD(sign), KL_FIELD(timestamp), KL_FIELD(package))
