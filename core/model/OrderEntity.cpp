#include "core/model/OrderEntity.h"

KL_MODEL_DEFINE(OrderEntity, KL_FIELD(_id), KL_FIELD(user_cid), KL_FIELD(product_type), KL_FIELD(product_id),
                KL_FIELD(unit_price), KL_FIELD(unit_service_fee), KL_FIELD(quantity), KL_FIELD(order_service_fee),
                KL_FIELD(insurance_fee), KL_FIELD(unit_subsidy), KL_FIELD(order_subsidy), KL_FIELD(sum),
                KL_FIELD(payment_pay_cid), KL_FIELD(payment_channel_cid), KL_FIELD(payment_trade_cid),
                KL_FIELD(money), KL_FIELD(user_balance_credit), KL_FIELD(driver_balance_credit),
                KL_FIELD(coupon_id), KL_FIELD(coupon_credit), KL_FIELD(status), KL_FIELD(create_time),
                KL_FIELD(pay_time), KL_FIELD(cancel_time), KL_FIELD(refund_time))
