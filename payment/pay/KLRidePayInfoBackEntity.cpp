#include "payment/pay/KLRidePayInfoBackEntity.h"

#include "core/model/KLReplyMoney.h"
#include "core/model/UserPayaccountEntity.h"

KL_MODEL_DEFINE(KLRidePayInfoEntity, KL_FIELD(ride_id), KL_FIELD(ride_money), KL_FIELD(availableCoupons_count),
                KL_FIELD(payaccount_info))

KL_MODEL_DEFINE(KLRidePayInfoBackEntity, KL_FIELD(payInfo), KL_FIELD(selected_coupon), KL_FIELD(payment_info))

bool KLRidePayInfoEntity::validate(const Json& json) {
    return KLReplyMoney::readInto(json, "ride_money", ride_money) &&
           keptWhereGiven(json, "payaccount_info", payaccount_info != nullptr);
}

bool KLRidePayInfoBackEntity::validate(const Json& reply) {
    // A preselected coupon that failed its check is none: the ride is paid without it.
    return keptWhereGiven(reply, "payInfo", payInfo != nullptr);
}
