#include "payment/pay/KLRidePayInfoBackEntity.h"

#include "core/model/KLReplyMoney.h"
#include "core/model/UserPayaccountEntity.h"
#include "platform/foundation/values/JsonValue.h"

KL_MODEL_DEFINE(KLRidePayInfoEntity, KL_FIELD(ride_id), KL_FIELD(ride_money), KL_FIELD(availableCoupons_count),
                KL_FIELD(payaccount_info))

KL_MODEL_DEFINE(KLRidePayInfoBackEntity, KL_FIELD(payInfo), KL_FIELD(selected_coupon), KL_FIELD(payment_info))

bool KLRidePayInfoBackEntity::readAmounts(const Json& reply) {
    bool read = true;
    const Json* info = platform::jsonMember(reply, "payInfo");
    if (payInfo && info) {
        read = KLReplyMoney::readInto(*info, "ride_money", payInfo->ride_money);
        const Json* wallet = platform::jsonMember(*info, "payaccount_info");
        if (payInfo->payaccount_info && wallet)
            read = KLReplyMoney::readInto(*wallet, "total_balance", payInfo->payaccount_info->total_balance) && read;
    }
    const Json* coupon = platform::jsonMember(reply, "selected_coupon");
    if (selected_coupon && coupon) read = selected_coupon->readAmounts(*coupon) && read;
    return read;
}
