#include "payment/coupon/CouponGetEntity.h"

#include "platform/foundation/values/JsonValue.h"

KL_MODEL_DEFINE(CouponGetEntity, KL_FIELD(info))

bool CouponGetEntity::readAmounts(const Json& reply) {
    const Json* coupon = platform::jsonMember(reply, "info");
    if (info && coupon && !info->readAmounts(*coupon)) info = nullptr;
    return true;
}
