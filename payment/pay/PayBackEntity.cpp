/*
 * Ties the reply's members to the JSON model, with no key renamed here.
 */
#include "payment/pay/PayBackEntity.h"

#include "core/model/OrderEntity.h"

KL_MODEL_DEFINE(PayBackEntity, KL_FIELD(booking_ride_order), KL_FIELD(payment_signed_order_info_string),
                KL_FIELD(payment_alipay_wap_url), KL_FIELD(ezhifu_order_info_string), KL_FIELD(weixin_payload))
