/*
 * Lists the fields of a coupon kind for the model layer. `descriptio` has to keep its spelling,
 * since the key mapper in the header names it.
 */
#include "payment/coupon/CouponSetEntity.h"

KL_MODEL_DEFINE(CouponSetEntity, KL_FIELD(_id), KL_FIELD(title), KL_FIELD(descriptio), KL_FIELD(code_rule),
                KL_FIELD(general_code), KL_FIELD(user_type_allowed), KL_FIELD(user_daily_max),
                KL_FIELD(order_type_allowed), KL_FIELD(order_value_min), KL_FIELD(start_time), KL_FIELD(end_time),
                KL_FIELD(unit_cost), KL_FIELD(unit_price), KL_FIELD(quantity), KL_FIELD(used_quantity),
                KL_FIELD(coupon_type), KL_FIELD(discount))
