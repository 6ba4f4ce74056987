#pragma once
// One page of the user's coupons ("V3/Menu/getMyCouponsInfo"): the list in the server's order
// and the number over all pages (0, or none, for a user without coupons).

#include <cstdint>
#include <memory>
#include <vector>

#include "payment/coupon/UserCouponEntity.h"
#include "platform/foundation/model/JSONModel.h"

class CouponListEntity : public JSONModel {
public:
    std::vector<std::shared_ptr<UserCouponEntity>> list;
    std::int32_t total_count = 0;

    // A coupon whose amounts fail the money check is left out by its own check: it is neither
    // shown nor offered for a payment.

    KL_MODEL_DECLARE(CouponListEntity)
};
