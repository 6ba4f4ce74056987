#include "payment/pay/KLRidePayInfoBackEntity.h"

#include "core/model/UserPayaccountEntity.h"

KL_MODEL_DEFINE(KLRidePayInfoEntity, KL_FIELD(ride_id), KL_FIELD(ride_money), KL_FIELD(availableCoupons_count),
                KL_FIELD(payaccount_info))

KL_MODEL_DEFINE(KLRidePayInfoBackEntity, KL_FIELD(payInfo), KL_FIELD(selected_coupon), KL_FIELD(payment_info))
