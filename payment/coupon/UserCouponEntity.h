#pragma once
// A coupon the user holds, with its kind. "enable" says whether it can pay the ride the list
// request named; the client never judges a coupon itself.

#include <cstdint>
#include <memory>
#include <string>

#include "payment/coupon/CouponSetEntity.h"
#include "platform/foundation/model/JSONModel.h"

class UserCouponEntity : public JSONModel {
public:
    std::string cid;
    std::int32_t _id = 0;  // JSON "id": sent as "coupon_id"
    std::string code;
    std::shared_ptr<CouponSetEntity> coupon_set_info;
    double price = 0;  // yuan shown: a fixed coupon's face value, a discount coupon's largest deduction
    std::string status;
    std::string create_time;
    std::string expire_time;       // "yyyyMMddHHmmss"
    std::string valid_begin_time;  // "yyyyMMddHHmmss"; may be missing
    double real_unit_price = 0;
    std::int32_t enable = 0;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }

    // Re-reads the coupon's amounts (its own and its set's) from the object it was read from
    // through the money check; none is below 0. false when one of them is no amount: every
    // mapping then refuses the coupon.
    bool readAmounts(const Json& json);
    bool validate(const Json& dictionary) override { return readAmounts(dictionary); }

    KL_MODEL_DECLARE(UserCouponEntity)
};
