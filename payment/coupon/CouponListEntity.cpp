/*
 * Registers the page's coupons and the overall count as fields.
 */
#include "payment/coupon/CouponListEntity.h"



KL_MODEL_DEFINE(CouponListEntity, KL_FIELD(list), KL_FIELD(total_count))
