/*
 * Registers the coupon's mapped fields and re-reads its money figures, with those of its set, from
 * the raw JSON, so that one unreadable amount makes validation fail.
 */
#include "payment/coupon/UserCouponEntity.h"

#include "core/model/KLReplyMoney.h"
#include "payment/coupon/CouponSetEntity.h"
#include "platform/foundation/values/JsonValue.h"

KL_MODEL_DEFINE(UserCouponEntity, KL_FIELD(cid), KL_FIELD(_id), KL_FIELD(code), KL_FIELD(coupon_set_info),
                KL_FIELD(price), KL_FIELD(status), KL_FIELD(create_time), KL_FIELD(expire_time),
                KL_FIELD(valid_begin_time), KL_FIELD(real_unit_price), KL_FIELD(enable))

bool UserCouponEntity::readAmounts(const Json& json) {
    bool read = KLReplyMoney::readInto(json, "price", price);
    // The read stands left of && so that it still runs after an earlier figure has failed.
    read = KLReplyMoney::readInto(json, "real_unit_price", real_unit_price) && read;
    const Json* set = platform::jsonMember(json, "coupon_set_info");
    if (coupon_set_info && set) {
        read = KLReplyMoney::readInto(*set, "unit_cost", coupon_set_info->unit_cost) && read;
        read = KLReplyMoney::readInto(*set, "unit_price", coupon_set_info->unit_price) && read;
    }
    return read;
}
