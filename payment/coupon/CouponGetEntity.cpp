/*
 * Registers `info` as the one field the add reply carries.
 */
#include "payment/coupon/CouponGetEntity.h"


KL_MODEL_DEFINE(CouponGetEntity, KL_FIELD(info))
