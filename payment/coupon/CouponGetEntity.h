#pragma once
// Reply of adding a coupon by its code ("V3/User/addCoupon"): the coupon just added.

#include <memory>

#include "payment/coupon/UserCouponEntity.h"
#include "platform/foundation/model/JSONModel.h"

class CouponGetEntity : public JSONModel {
public:
    std::shared_ptr<UserCouponEntity> info;

    KL_MODEL_DECLARE(CouponGetEntity)
};
