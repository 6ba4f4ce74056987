#pragma once
// Reply of adding a coupon by its code ("V3/User/addCoupon"): the coupon just added.

#include <memory>

#include "payment/coupon/UserCouponEntity.h"
#include "platform/foundation/model/JSONModel.h"

class CouponGetEntity : public JSONModel {
public:
    std::shared_ptr<UserCouponEntity> info;

    // A coupon whose amounts fail the money check is left out by its own check (the list's
    // reload brings what the server holds).

    KL_MODEL_DECLARE(CouponGetEntity)
};
