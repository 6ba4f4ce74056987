#include "payment/coupon/UserCouponEntity.h"

KL_MODEL_DEFINE(UserCouponEntity, KL_FIELD(cid), KL_FIELD(_id), KL_FIELD(code), KL_FIELD(coupon_set_info),
                KL_FIELD(price), KL_FIELD(status), KL_FIELD(create_time), KL_FIELD(expire_time),
                KL_FIELD(valid_begin_time), KL_FIELD(real_unit_price), KL_FIELD(enable))
