/*
 * Registers the three hand-over fields with the model layer for mapping.
 */
#include "payment/pay/ContinuePayEntity.h"

KL_MODEL_DEFINE(ContinuePayEntity, KL_FIELD(payment_channel_id), KL_FIELD(payment_info_string), KL_FIELD(weixin_payload))
